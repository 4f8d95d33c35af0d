#pragma once
#include <QImage>
#include <QObject>
#include <QString>

#include "core/preview_geometry.h"
#include "window/update_suppression.h"

class QWidget;

namespace vc {

class IUserPrompts;
class TOutputPanel;
struct TCusOutputOptions;

// The simulated output picture of the main window: takes the output panel's
// settings as the task record holds them, keeps the watermark picture chosen
// there and asks for a new preview whenever a setting that changes the
// picture moves.
class TOutputSimulation final : public QObject {
  Q_OBJECT
 public:
  struct TLinks {
    TOutputPanel* Output = nullptr;
    IUserPrompts* Prompts = nullptr;
    QWidget* DialogParent = nullptr;
    TUpdateSuppressionRef Guard;
  };

  explicit TOutputSimulation(TLinks links, QObject* parent = nullptr);

  // The open dialog's filter for watermark pictures.
  static QString WatermarkOpenFilter();

  // The task record's watermark switch, as the panel shows it now.
  bool WatermarkSwitchedOn() const;
  // The open source's rotation flag (degrees clockwise to stand upright).
  void SetSourceRotation(int rotation) { FSourceRotation = rotation; }
  int SourceRotation() const { return FSourceRotation; }
  // Where the watermark goes on a source picture of that stored size, once
  // turned upright (pixels of the upright picture).
  TWatermarkPlacement Placement(int sourceWidth, int sourceHeight) const;
  // The same for a source other than the one shown, turned by its own flag.
  TWatermarkPlacement Placement(int sourceWidth, int sourceHeight, int sourceRotation) const;
  TPreviewSettings Settings(int sourceWidth, int sourceHeight) const;
  // The source picture as the output will show it.
  QImage Render(const QImage& source) const;

  // The loaded watermark picture (null when none) and the file it came from.
  const QImage& WatermarkImage() const { return FWatermarkImage; }
  const QString& WatermarkImageFile() const { return FWatermarkFile; }
  // Loads the picture; a file that does not load empties it, without a message.
  bool LoadWatermark(const QString& file);

  // Handlers.
  void EditPathWatermarkButtonClick();
  void CheckBoxWatermarkClick();
  void ComboBoxFrameSizeChange();
  void ComboBoxRotateChange();

 signals:
  // A setting that changes the simulated picture moved.
  void PreviewChanged();

 private:
  // The panel's settings as the conversion will take them.
  TCusOutputOptions ShownSettings() const;
  TWatermarkPlacement Placement(const TCusOutputOptions& settings, int sourceWidth, int sourceHeight,
                                int sourceRotation) const;
  void Wire();
  void Refresh();
  void EditPathWatermarkChange();

  TLinks FLinks;
  QImage FWatermarkImage;
  QString FWatermarkFile;
  bool FSettingPath = false;  // the button handler writes the edit itself
  int FSourceRotation = 0;
};

}  // namespace vc

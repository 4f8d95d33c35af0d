#pragma once
#include <QImage>
#include <QObject>
#include <QString>

#include "core/preview_geometry.h"
#include "core/task_record.h"

class QWidget;

namespace vc {

class IOutputView;
class TWindowPrompts;

// The simulated output picture of the main window: takes the output panel's
// settings as the task record holds them, keeps the watermark picture chosen
// there and asks for a new preview whenever the person changes a setting
// that changes the picture.
class TOutputSimulation final : public QObject {
  Q_OBJECT
 public:
  struct TLinks {
    IOutputView* Output = nullptr;
    const TWindowPrompts* Prompts = nullptr;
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

  // The watermark picture of the settings shown (null when none) and the
  // file it came from.
  const QImage& WatermarkImage() const;
  const QString& WatermarkImageFile() const { return FWatermarkFile; }
  // Loads the picture; a file that does not load empties it, without a message.
  bool LoadWatermark(const QString& file) const;

  // Handlers.
  void EditPathWatermarkButtonClick();
  // The person changed a setting: a new preview when the picture changes.
  void SettingsEdited();

 signals:
  // A setting that changes the simulated picture moved.
  void PreviewChanged();

 private:
  // The panel's settings as the conversion will take them.
  TCusOutputOptions ShownSettings() const;
  TWatermarkPlacement Placement(const TCusOutputOptions& settings, int sourceWidth, int sourceHeight,
                                int sourceRotation) const;
  // The picture of the file the settings name, loaded when the name changes.
  const QImage& Watermark(const QString& file) const;
  // What of the settings makes the simulated picture.
  static TTaskSettings PictureSettings(const TCusOutputOptions& settings);

  TLinks FLinks;
  // A cache of the file the shown settings name, so mutable.
  mutable QImage FWatermarkImage;
  mutable QString FWatermarkFile;
  TTaskSettings FDrawn;  // the picture's part of the settings last edited
  int FSourceRotation = 0;
};

}  // namespace vc

#pragma once
// The task the panels show: which row it is, adding rows (probed on a
// worker), loading a row into the panels and the preview, storing the
// panels back into its record, and what a removal leaves. It also holds the
// window's guard against its own selection and change handlers while the
// program itself moves the controls.
#include <QObject>
#include <QStringList>
#include <cstdint>

#include "window/update_suppression.h"

class QLabel;
class QWidget;

namespace engine {
class TFFDecoder;
}

namespace vc {

class IUserPrompts;
class TClipController;
class TOutputPanel;
class TOutputSimulation;
class TSourcePanel;
class TSourcePreview;
class TSourceProbes;
class TTaskItem;
class TTaskList;
struct TCusOutputOptions;
struct TProbedSource;

class TCurrentTask final : public QObject {
  Q_OBJECT
 public:
  struct TParts {
    TSourcePanel* Source = nullptr;
    TOutputPanel* Output = nullptr;
    TTaskList* Tasks = nullptr;
    TSourcePreview* Preview = nullptr;
    TClipController* Clip = nullptr;
    TOutputSimulation* Simulation = nullptr;
    engine::TFFDecoder* Decoder = nullptr;  // the preview's
    QLabel* LabelFile = nullptr;
    IUserPrompts* Prompts = nullptr;
    QWidget* DialogParent = nullptr;
  };

  TCurrentTask(TUpdateSuppressionRef guard, QObject* parent = nullptr);
  // Once every part exists; the guard works before.
  void Attach(const TParts& parts);

  bool Suppressed() const { return FGuard->Active(); }
  void SetSuppressed(bool on) { FGuard->Set(on); }
  TTaskItem* Item() const { return FCurrentItem; }
  int PendingProbes() const;
  const TSourceProbes& Probes() const { return *FProbes; }

  // Adds the files in this order (refusing what is not a regular file) and
  // selects selectRow of them; each is probed on the worker.
  void AddSources(const QStringList& fileNames, qsizetype selectRow);
  // The list's selection moved: the row leaving it is stored, the new one loaded.
  void SelectionChanged();
  // Rows are gone: when the current one went with them the panels reset.
  void AfterRemoval();
  void FormatChanged();
  // The panels into the current task's record, when it was loaded.
  void StoreCurrentTask();
  void StoreTaskSettings(TCusOutputOptions& record);
  void LoadTaskSettings(TCusOutputOptions& record);
  // -1 cannot open / no streams, 0 still picture, 2 audio only, 1 video.
  int ProbeSource(const QString& fileName);
  int OpenSelectedSource(const QString& fileName);
  // The window closes: nothing is loaded or stored any more.
  void Close();

 private:
  void SourceProbed(const TProbedSource& result);
  // An added folder's files came back from the worker.
  void FolderListed(const QString& folder, const QStringList& files);
  void LoadSelected(TTaskItem* item);
  void NothingSelected();
  // A probed task that was never shown: what showing and leaving it stored.
  void CompleteUnshownTask(TCusOutputOptions& record, int64_t firstPTS);

  TSourcePanel* FSource = nullptr;
  TOutputPanel* FOutput = nullptr;
  TTaskList* FTasks = nullptr;
  TSourcePreview* FPreview = nullptr;
  TClipController* FClip = nullptr;
  TOutputSimulation* FSimulation = nullptr;
  engine::TFFDecoder* FDecoder = nullptr;
  QLabel* FLabelFile = nullptr;
  IUserPrompts* FPrompts = nullptr;
  QWidget* FDialogParent = nullptr;
  TSourceProbes* FProbes = nullptr;  // child; its thread ends with it

  TTaskItem* FCurrentItem = nullptr;
  TUpdateSuppressionRef FGuard;
  bool FClosed = false;
};

}  // namespace vc

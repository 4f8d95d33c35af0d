#pragma once
// The task the panels show: which row it is, adding rows (probed on a
// worker), loading a row into the panels and the preview, storing the
// panels back into its record, and what a removal leaves. It also holds the
// window's guard against its own selection and change handlers while the
// program itself moves the controls.
#include <QObject>
#include <QStringList>
#include <cstdint>

#include "core/task_record.h"
#include "window/update_suppression.h"

class QLabel;
class QWidget;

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
struct TPreviewSource;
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
  // The current task's record back into the panels, once its source is open.
  void ReloadCurrentTask();
  // The window closes: nothing is loaded or stored any more.
  void Close();

 private:
  void SourceProbed(const TProbedSource& result);
  // An added folder's files came back from the worker.
  void FolderListed(const QString& folder, const QStringList& files);
  void SetCurrent(TTaskItem* item);
  // Opens the row's source on the preview's thread; SourceOpened goes on.
  void LoadSelected(TTaskItem* item);
  void SourceOpened(const TPreviewSource& source);
  void MarkNotVideo(TTaskItem* item);
  void NothingSelected();
  // A probed task that was never shown: what showing and leaving it stored.
  void CompleteUnshownTask(TCusOutputOptions& record, int64_t firstPTS);

  TSourcePanel* FSource = nullptr;
  TOutputPanel* FOutput = nullptr;
  TTaskList* FTasks = nullptr;
  TSourcePreview* FPreview = nullptr;
  TClipController* FClip = nullptr;
  TOutputSimulation* FSimulation = nullptr;
  QLabel* FLabelFile = nullptr;
  IUserPrompts* FPrompts = nullptr;
  QWidget* FDialogParent = nullptr;
  TSourceProbes* FProbes = nullptr;  // child; its thread ends with it

  TTaskItem* FCurrentItem = nullptr;
  // Its source is open and its record is in the panels: only then do the
  // panels go back into its record.
  bool FLoaded = false;
  int64_t FCurrentFirstPTS = UnsetTime;  // its probe's first picture
  TUpdateSuppressionRef FGuard;
  bool FClosed = false;
};

}  // namespace vc

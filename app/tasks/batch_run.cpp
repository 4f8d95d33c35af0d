#include "tasks/batch_run.h"

#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>
#include <exception>

#include "core/argument_builder.h"
#include "core/message_texts.h"
#include "core/refused_settings.h"
#include "batch/output_check.h"
#include "engine/encoder.h"
#include "i18n/window_translation.h"
#include "progress/frm_press.h"
#include "tasks/confirm_text.h"
#include "tasks/source_panel.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "window/user_prompts.h"

namespace vc {

TBatchRun::TBatchRun(TLinks links, QObject* parent)
    : QObject(parent),
      FLinks(std::move(links)),
      FRunControl(std::make_unique<TEncoderRunControl>(*FLinks.FFEncoderDo)) {
  engine::TFFEncoder& encoder = *FLinks.FFEncoderDo;
  encoder.SetOnProgress([this](engine::TObject*, engine::PProgressInfo info) {
    if (info) FFEncoderDoProgress(*info);
  });
  encoder.SetOnTerminate([this](engine::TObject*, const engine::TTerminateInfo& info) {
    FFEncoderDoTerminate(info);
  });
  // Runs on the worker: one call is enough to learn the picture size, so the
  // hook turns itself off.
  encoder.SetOnVideoOutputHook([](engine::TObject*, engine::PHookInfo info) {
    if (info) info->StopHook = true;
  });
}

TBatchRun::~TBatchRun() {
  engine::TFFEncoder& encoder = *FLinks.FFEncoderDo;
  encoder.SetOnProgress(nullptr);
  encoder.SetOnTerminate(nullptr);
  encoder.SetOnVideoOutputHook(nullptr);
}

void TBatchRun::BtnSaveClick() {
  const TMessageTexts& texts = Messages();
  IUserPrompts& prompts = *FLinks.Prompts;
  TTaskList& tasks = *FLinks.Tasks;
  engine::TFFEncoder& encoder = *FLinks.FFEncoderDo;
  if (FLinks.StoreCurrentTask) FLinks.StoreCurrentTask();

  QStringList checkedNames;
  for (int i = 0; i < tasks.Count(); ++i) {
    TTaskItem* item = tasks.Item(i);
    if (item->checkState(TSourcePanel::ColFile) == Qt::Checked)
      checkedNames << QFileInfo(item->Record.FileName).fileName();
  }
  if (checkedNames.isEmpty()) {
    prompts.Message(FLinks.MainWindow, texts.MS_InfoNoFile, texts.MS_Info,
                    QMessageBox::Information, QMessageBox::Ok);
    return;
  }
  if (encoder.Working()) {
    prompts.Message(FLinks.MainWindow, texts.MS_InfoWait, texts.MS_Info, QMessageBox::Information,
                    QMessageBox::Ok);
    return;
  }
  if (prompts.Message(FLinks.MainWindow, ConversionConfirmText(texts.MS_InfoConfirm, checkedNames),
                      texts.MS_Info, QMessageBox::Question,
                      QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;

  QString errors;
  encoder.ClearTasks();
  FTaskItemMap.assign(static_cast<size_t>(tasks.Count()), -1);
  for (int i = 0; i < tasks.Count(); ++i) {
    TTaskItem* item = tasks.Item(i);
    const TCusOutputOptions& record = item->Record;
    if (item->checkState(TSourcePanel::ColFile) != Qt::Checked || !record.Valid ||
        !record.SettingsSaved)
      continue;
    // A setting the encoder would refuse is told before anything starts.
    if (const QStringList refused = RefusedSettingReasons(record); !refused.isEmpty()) {
      errors += QFileInfo(record.FileName).fileName() + QStringLiteral(": ") + refused.join(QLatin1Char(' ')) +
                QLatin1Char('\n');
      continue;
    }
    const QString error = SubmitTask(record, encoder);
    if (!error.isEmpty()) {
      errors += error + QLatin1Char('\n');
    } else {
      FTaskItemMap[static_cast<size_t>(encoder.TasksCount() - 1)] = i;
      item->setText(TSourcePanel::ColProgress, QString());
      item->setToolTip(TSourcePanel::ColProgress, QString());
    }
  }
  FTaskItemMap.resize(static_cast<size_t>(encoder.TasksCount()));

  if (!errors.isEmpty()) {
    prompts.Message(FLinks.MainWindow, errors, texts.MS_Error, QMessageBox::Warning,
                    QMessageBox::Ok);
  } else if (encoder.TasksCount() == 0) {
    prompts.Message(FLinks.MainWindow, texts.MS_InfoNoTask, texts.MS_Info,
                    QMessageBox::Information, QMessageBox::Ok);
  } else {
    Start();
  }
}

void TBatchRun::Start() {
  engine::TFFEncoder& encoder = *FLinks.FFEncoderDo;
  FTaskPercents.assign(static_cast<size_t>(encoder.TasksCount()), 0);
  if (FLinks.LockInterface) FLinks.LockInterface();
  TProgressWindowLinks links;
  links.RunControl = FRunControl.get();
  links.Prompts = FLinks.Prompts;
  links.UnlockInterface = FLinks.UnlockInterface;
  links.Language = FLinks.Language ? FLinks.Language() : QStringLiteral("English");
  links.MainWindow = FLinks.MainWindow;
  if (!FLinks.LanguagesFolder.isEmpty())
    links.Translate = [folder = FLinks.LanguagesFolder, language = links.Language](QWidget* window) {
      TranslateWindow(*window, folder, language);
    };
  const QPoint at = FLinks.MainWindow ? FLinks.MainWindow->pos() : QPoint();
  ShowProgressWindow(at.x(), at.y(), links);
  std::vector<int64_t> totals;
  for (int index : FTaskItemMap) {
    TTaskItem* item = FLinks.Tasks->Item(index);
    totals.push_back(item ? ExpectedOutputDuration(item->Record) : 0);
  }
  StartProgressTimeLeft(encoder.TasksCount(), totals);
  FErrorCount = 0;
  encoder.SetThreadPriority(engine::tpNormal);
  try {
    encoder.StartTask(1);
  } catch (const std::exception& error) {
    const std::string text = encoder.LastErrorText().empty() ? error.what() : encoder.LastErrorText();
    FLinks.Prompts->Message(FLinks.MainWindow, QString::fromStdString(text), Messages().MS_Error,
                            QMessageBox::Warning, QMessageBox::Ok);
  }
}

int TBatchRun::OverallPercent() const {
  if (FTaskPercents.empty()) return 0;
  int64_t sum = 0;
  for (int64_t percent : FTaskPercents) sum += percent;
  return static_cast<int>(sum / static_cast<int64_t>(FTaskPercents.size()));
}

TTaskItem* TBatchRun::ItemOfTask(int taskIndex) const {
  if (taskIndex < 0 || static_cast<size_t>(taskIndex) >= FTaskItemMap.size()) return nullptr;
  return FLinks.Tasks->Item(FTaskItemMap[static_cast<size_t>(taskIndex)]);
}

void TBatchRun::FFEncoderDoProgress(const engine::TProgressInfo& info) {
  const int index = info.TaskIndex;
  if (index < 0 || static_cast<size_t>(index) >= FTaskPercents.size()) return;
  const int64_t percent =
      info.TotalDuration <= 0 ? 100 : info.CurrentDuration * 100 / info.TotalDuration;
  FTaskPercents[static_cast<size_t>(index)] = percent;
  if (TTaskItem* item = ItemOfTask(index))
    item->setText(TSourcePanel::ColProgress, QString::number(percent) + QLatin1Char('%'));
  engine::TOutputOptions output;
  FLinks.FFEncoderDo->GetOutputOptions(index, 0, output);
  const QString outputText = QFileInfo(QString::fromStdString(output.FileName)).fileName();
  const QString speedText = QString::number(info.CurrentFPS) + QStringLiteral("FPS");
  ReportProgressTime(index, info.CurrentDuration, info.TotalDuration);
  UpdateProgressWindow(OverallPercent(), outputText, speedText);
}

void TBatchRun::MarkError(int taskIndex, const QString& reason) {
  ++FErrorCount;
  TTaskItem* item = ItemOfTask(taskIndex);
  if (item) {
    item->setText(TSourcePanel::ColProgress, Messages().MS_Error);
    item->setToolTip(TSourcePanel::ColProgress, reason);
  }
  // What was written of a failed output is not a usable file: it goes, so
  // nothing half-written is left looking like a result. The name is always a
  // fresh one of ours, never a file the user had.
  engine::TOutputOptions output;
  FLinks.FFEncoderDo->GetOutputOptions(taskIndex, 0, output);
  const QString fileName = QString::fromStdString(output.FileName);
  if (!fileName.isEmpty() && QFileInfo::exists(fileName)) QFile::remove(fileName);
  if (FLinks.Log) {
    const QString source = item ? item->Record.FileName : fileName;
    FLinks.Log(QStringLiteral("%1: %2").arg(source, reason));
  }
}

void TBatchRun::FFEncoderDoTerminate(const engine::TTerminateInfo& info) {
  engine::TFFEncoder& encoder = *FLinks.FFEncoderDo;
  const int index = info.TaskIndex;
  if (index < 0) {
    SetProgressPercent(100);
    ShowProgressDone(FErrorCount);
    encoder.ClearTasks();
    return;
  }
  if (info.Finished) {
    TTaskItem* item = ItemOfTask(index);
    engine::TOutputOptions output;
    encoder.GetOutputOptions(index, 0, output);
    const TOutputCheck check =
        CheckTaskOutput(QString::fromStdString(output.FileName),
                        item ? ExpectedOutputDuration(item->Record) : 0);
    if (check.Ok) {
      if (static_cast<size_t>(index) < FTaskPercents.size())
        FTaskPercents[static_cast<size_t>(index)] = 100;
      if (item) {
        item->setText(TSourcePanel::ColProgress, QStringLiteral("100%"));
        item->setToolTip(TSourcePanel::ColProgress, QString());
      }
    } else {
      MarkError(index, check.Reason);
    }
    ReportProgressTaskEnded(index, check.Ok);
  } else if (info.Failed) {
    MarkError(index, QString::fromStdString(info.ErrorMessage));
    ReportProgressTaskEnded(index, false);
  } else {
    ReportProgressTaskEnded(index, false);
  }
}

}  // namespace vc

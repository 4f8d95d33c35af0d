#pragma once
// What the parts of the window show on the right half of it, the output
// panel: the current task's settings and the clip's controls. The panel's
// own signals carry the person's edits; the window wires them.
#include <QString>

#include "core/task_record.h"

namespace vc {

class IOutputView {
 public:
  virtual ~IOutputView() = default;

  // The settings shown, as the person left them.
  virtual const TTaskSettings& Settings() const = 0;
  virtual void ReadSettings(TCusOutputOptions& record) const = 0;
  // Shows a record's settings; fires no edit.
  virtual void WriteSettings(const TCusOutputOptions& record) = 0;
  // The settings a removal resets go back to Auto.
  virtual void ResetSettings() = 0;
  virtual QString FormatName() const = 0;
  virtual void ChooseWatermarkFile(const QString& file) = 0;

  // The clip's controls.
  virtual void ShowCutPossible(bool possible) = 0;
  virtual void ShowClipCheck(bool checked) = 0;
  virtual bool ClipChecked() const = 0;
  virtual void ShowClipStart(const QString& text) = 0;
  virtual void ShowClipEnd(const QString& text) = 0;
  // The auto-cut dialog's caption: the auto-cut button's text.
  virtual QString AutoCutCaption() const = 0;
};

}  // namespace vc

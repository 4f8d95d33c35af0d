#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace vc {

// The auto-cut dialog: whole seconds to cut from the head (0..60) and from
// the end (0..3600) of the current task or, with the check box, of all tasks.
// A small tool window; the caller centres it on the main window.
class TFrmAutoCut final : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmAutoCut(QWidget* parent);

  // Centred on owner (on the screen when there is none).
  void CentreOn(const QWidget* owner);

  int HeadSeconds() const;
  int TailSeconds() const;
  bool ApplyToAll() const;

 private:
  // The controls, named as the language files and tests know them.
  QLabel* LabelTop = nullptr;
  QSpinBox* SpinEditHead = nullptr;
  QLabel* LabelSec1 = nullptr;
  QLabel* LabelEnd = nullptr;
  QSpinBox* SpinEditEnd = nullptr;
  QLabel* LabelSec2 = nullptr;
  QCheckBox* CheckBoxApply = nullptr;
  QPushButton* BtnOk = nullptr;
  QPushButton* BtnCancel = nullptr;
};

}  // namespace vc

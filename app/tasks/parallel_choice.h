#pragma once
// The "Parallel conversions" box beside the Convert button: Auto, 1, 2, ...
// up to the processor's cores. The batch reads the choice when it starts.
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;

namespace vc {

class TParallelChoice final : public QWidget {
  Q_OBJECT
 public:
  explicit TParallelChoice(QWidget* parent);

  // AutoParallel or a count.
  int Value() const;
  // A count above the cores is shown as the cores.
  void SetValue(int parallel);

 signals:
  void Changed(int parallel);

 private:
  // The controls, named as the language files and tests know them.
  QLabel* LabelParallel = nullptr;
  QComboBox* ComboBoxParallel = nullptr;
  QAction* ParallelAuto = nullptr;  // never shown: the Auto item's word, for the language files
};

}  // namespace vc

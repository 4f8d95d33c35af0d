#include "tasks/parallel_choice.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <algorithm>

#include "batch/parallel_plan.h"
#include "widgets/named_widget.h"

namespace vc {

namespace {

constexpr int CaptionWidth = 56;
constexpr int BoxWidth = 68;

}  // namespace

TParallelChoice::TParallelChoice(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PanelParallel"));
  LabelParallel = Named(new QLabel(tr("Parallel:"), this), "LabelParallel");
  LabelParallel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LabelParallel->setGeometry(0, 2, CaptionWidth, 24);
  ComboBoxParallel = Named(new QComboBox(this), "ComboBoxParallel");
  ComboBoxParallel->setGeometry(CaptionWidth + 2, 2, BoxWidth, 24);
  // The caption names the box for screen readers, in the chosen language.
  LabelParallel->setBuddy(ComboBoxParallel);
  ComboBoxParallel->setToolTip(
      tr("Parallel conversions: how many files are converted at the same time. Auto chooses from the "
         "processor's cores, the encoder and the free memory."));
  // A short word of its own for Auto (the language files translate it): the
  // box sits in the heading row, where the long forms of "Auto" do not fit.
  ParallelAuto = Named(new QAction(QStringLiteral("Auto"), this), "ParallelAuto");
  connect(ParallelAuto, &QAction::changed, this, [this] { ComboBoxParallel->setItemText(0, ParallelAuto->text()); });
  ComboBoxParallel->addItem(ParallelAuto->text(), AutoParallel);
  const int cores = TMachine::Current().Cores;
  for (int count = 1; count <= cores; ++count) ComboBoxParallel->addItem(QString::number(count), count);
  resize(CaptionWidth + 2 + BoxWidth, 28);
  connect(ComboBoxParallel, &QComboBox::currentIndexChanged, this, [this] { emit Changed(Value()); });
}

int TParallelChoice::Value() const { return ComboBoxParallel->currentData().toInt(); }

void TParallelChoice::SetValue(int parallel) {
  const int last = ComboBoxParallel->count() - 1;
  ComboBoxParallel->setCurrentIndex(parallel <= AutoParallel ? 0 : std::min(parallel, last));
}

}  // namespace vc

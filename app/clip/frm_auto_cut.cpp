/*
 * Builds the auto-cut dialog by hand at fixed pixel places: two seconds boxes with their captions,
 * a check box, and OK and Cancel, each named through Named. The caller runs it with exec and reads
 * the three values through the getters afterwards; CentreOn places it before it shows.
 */
#include "clip/frm_auto_cut.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

#include "widgets/named_widget.h"

namespace vc {

namespace {

QLabel* Caption(QWidget* parent, const char* name, const QString& text, int x, int y, int width) {
  auto* label = Named(new QLabel(text, parent), name);
  // Every caption is 24 pixels high, level with its spin box.
  label->setGeometry(x, y, width, 24);
  return label;
}

QSpinBox* Seconds(QWidget* parent, const char* name, int maximum, int x, int y) {
  auto* spin = Named(new QSpinBox(parent), name);
  spin->setRange(0, maximum);
  // The arrows move ten seconds at a time; typing reaches any whole second in range.
  spin->setSingleStep(10);
  spin->setValue(0);
  spin->setGeometry(x, y, 80, 24);
  return spin;
}

}  // namespace

TFrmAutoCut::TFrmAutoCut(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FrmAutoCut"));
  setModal(true);
  // Fixed, since the controls sit at absolute positions inside 272 by 150.
  setFixedSize(272, 150);

  LabelTop = Caption(this, "LabelTop", tr("Cut from head:"), 12, 12, 120);
  SpinEditHead = Seconds(this, "SpinEditHead", 60, 136, 12);
  LabelSec1 = Caption(this, "LabelSec1", tr("sec"), 222, 12, 40);
  LabelEnd = Caption(this, "LabelEnd", tr("Cut from end:"), 12, 44, 120);
  SpinEditEnd = Seconds(this, "SpinEditEnd", 3600, 136, 44);
  LabelSec2 = Caption(this, "LabelSec2", tr("sec"), 222, 44, 40);
  LabelTop->setBuddy(SpinEditHead);  // the captions name the boxes for screen readers
  LabelEnd->setBuddy(SpinEditEnd);
  CheckBoxApply = Named(new QCheckBox(tr("Apply to all tasks"), this), "CheckBoxApply");
  CheckBoxApply->setGeometry(12, 78, 248, 22);
  CheckBoxApply->setChecked(false);

  BtnOk = Named(new QPushButton(tr("OK"), this), "BtnOk");
  BtnOk->setGeometry(96, 112, 80, 26);
  // Enter accepts the dialog.
  BtnOk->setDefault(true);
  BtnCancel = Named(new QPushButton(tr("Cancel"), this), "BtnCancel");
  BtnCancel->setGeometry(182, 112, 80, 26);
  // OK accepts and Cancel rejects; exec returns the matching result.
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmAutoCut::CentreOn(const QWidget* owner) {
  QRect area;
  if (owner)
    area = owner->frameGeometry();
  else if (const QScreen* screen = QGuiApplication::primaryScreen())
    area = screen->availableGeometry();
  // With no owner and no screen, the dialog stays where it is.
  if (area.isEmpty()) return;
  // Before the first show the frame size may not be known yet; expandedTo(size()) keeps the box at
  // least 272 by 150, so the centring still holds.
  QRect box(QPoint(0, 0), frameGeometry().size().expandedTo(size()));
  box.moveCenter(area.center());
  move(box.topLeft());
}

int TFrmAutoCut::HeadSeconds() const { return SpinEditHead->value(); }
int TFrmAutoCut::TailSeconds() const { return SpinEditEnd->value(); }
bool TFrmAutoCut::ApplyToAll() const { return CheckBoxApply->isChecked(); }

}  // namespace vc

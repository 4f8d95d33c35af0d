#pragma once
// A person's edit of a control, as the window's views hear it: the value
// changes and the signal only a person's edit fires goes out (setting a
// value from code fires none of those, which is how the views tell a task
// being shown from an edit).
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QtGlobal>

inline void Choose(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  emit box->activated(box->currentIndex());
}

inline void ChooseText(QComboBox* box, const QString& text) {
  const int index = box->findText(text);
  if (index < 0) qFatal("no item %s in %s", qPrintable(text), qPrintable(box->objectName()));
  Choose(box, index);
}

inline void Type(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  emit edit->textEdited(text);
}

// Clicks a check box into the state wanted (a closed one stays as it is).
inline void Tick(QAbstractButton* box, bool on) {
  if (box->isChecked() != on) box->click();
}

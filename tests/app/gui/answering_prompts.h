#pragma once
// Test support: the message-box and dialog seam answered without a modal
// window. Questions are answered from a queue (then with DefaultAnswer) and
// remembered; the file and folder dialogs return what the test put here.
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include "widgets/user_prompts.h"

struct TAsked {
  QString Text, Caption;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons Buttons;
};

struct TAnsweringPrompts final : vc::IUserPrompts {
  QList<QMessageBox::StandardButton> Answers;
  QMessageBox::StandardButton DefaultAnswer = QMessageBox::Yes;
  QList<TAsked> Asked;
  QStringList FilesToOpen;
  QString FolderToPick;
  QString LastFilter;
  QMessageBox::StandardButton Message(QWidget*, const QString& text, const QString& caption,
                                      QMessageBox::Icon icon,
                                      QMessageBox::StandardButtons buttons) override {
    Asked.append({text, caption, icon, buttons});
    return Answers.isEmpty() ? DefaultAnswer : Answers.takeFirst();
  }
  QStringList OpenFileNames(QWidget*, const QString&, const QString&,
                            const QString& filter) override {
    LastFilter = filter;
    return FilesToOpen;
  }
  QString OpenFileName(QWidget*, const QString&, const QString&, const QString& filter) override {
    LastFilter = filter;
    return FilesToOpen.value(0);
  }
  QString ExistingFolder(QWidget*, const QString&, const QString&) override {
    return FolderToPick;
  }
};

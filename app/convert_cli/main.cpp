// video-convert: the converter's profiles on the command line, for scripts
// and job schedulers. Same task record and argument builder as the window.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "console.h"
#include "convert_arguments.h"
#include "convert_run.h"
#include "interrupt_signal.h"
#include "profile_details_text.h"
#include "usage_text.h"

int main(int argc, char** argv) {
  // The application object must exist before QCoreApplication::arguments() can return the command
  // line.
  QCoreApplication application(argc, argv);
  // Installed before anything runs, so Ctrl-C during a batch reaches the handler.
  InstallInterruptHandler();
  QStringList arguments = QCoreApplication::arguments();
  // Drops the program's own path, leaving only settings and files.
  arguments.removeFirst();
  TConsole console;
  vc::TConvertRequest request;
  QString error;
  // On a parse error, the reason and a short usage line are printed and the run ends with the
  // usage exit code.
  if (!vc::ParseConvertArguments(arguments, request, error)) {
    console.Line(("video-convert: " + error).toStdString());
    console.Line("usage: video-convert [settings] FILE...   (video-convert --help for more)");
    return vc::ExitUsage;
  }
  // The informational requests are checked in a fixed order and the first one set wins: help, then
  // version, then --show-profile, then --list-profiles.
  if (request.Help) {
    std::fputs(vc::ConvertUsageText().toLocal8Bit().constData(), stdout);
    return vc::ExitSucceeded;
  }
  if (request.Version) {
    std::fputs(vc::VersionText().toLocal8Bit().constData(), stdout);
    return vc::ExitSucceeded;
  }
  // A negative row means --show-profile was not given.
  if (request.ShowProfileRow >= 0) {
    std::fputs(vc::ProfileDetailsText(request.ShowProfileRow).toLocal8Bit().constData(), stdout);
    return vc::ExitSucceeded;
  }
  if (request.ListProfiles) {
    std::fputs(vc::ProfileListText().toLocal8Bit().constData(), stdout);
    return vc::ExitSucceeded;
  }
  // Any other request converts files, and the batch's own exit code becomes the program's.
  return vc::RunConvertBatch(request, console);
}

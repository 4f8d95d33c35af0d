/*
 * Builds and runs a frameless progress tool window that stays on top. FormCreate places the
 * labels, bar, buttons and preview check box at fixed spots on a styled panel, then translates and
 * sets fonts before placing the labels whose widths follow their texts. The owner drives it
 * through UpdateProgress, StartBatchClock, ReportTaskProgress, ReportTaskEnded and ShowDone. Each
 * of these feeds FEstimate and refreshes the time-left line, which a one-second timer also ticks.
 * ApplyHeight derives the height from the base size, the extra output lines and the optional
 * preview strip, and redoes the mask and shadow each time. A close asks through ConfirmCancel
 * unless it is already confirmed, then emits Closed.
 */
#include "progress/frm_press.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <utility>

#include "core/message_texts.h"
#include "i18n/window_translation.h"
#include "widgets/form_shadow.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/user_prompts.h"

namespace vc {

namespace {

constexpr QRgb ShadowColor = 0xff808080;
// The time-left line also refreshes on every progress report; this tick keeps it moving between
// reports.
constexpr int TimeLeftTickMs = 1000;

// Sky-blue frame and face, white text, a light gradient bar, glossy buttons.
const char* const SkinStyle = R"(
#PanelBk {
  border: 1px solid #1f6fb0;
  border-radius: 4px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4aa6e6, stop:1 #2b7fc6);
}
#RzPanel1 {
  border: none;
  border-bottom: 1px solid rgba(255, 255, 255, 60);
  border-top-left-radius: 3px;
  border-top-right-radius: 3px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                              stop:0 rgba(255, 255, 255, 46), stop:1 rgba(255, 255, 255, 8));
}
/* The window's own labels only: a message box over it keeps its colours. */
#PanelBk > QLabel, #PanelBk > QCheckBox { color: white; background: transparent; }
#ImagePreview { background: black; border: 1px solid rgba(10, 60, 110, 160); }
#LabelTimeLeft, #LabelPercent { color: #e4f3ff; }
#LabelCaption { font-weight: bold; }
QProgressBar {
  border: 1px solid rgba(10, 60, 110, 120);
  border-radius: 3px;
  background: rgba(8, 50, 100, 110);
}
QProgressBar::chunk {
  border-radius: 2px;
  background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #8ff05a, stop:1 #e8ffd0);
}
QPushButton {
  color: #175a94;
  border: 1px solid #175a94;
  border-radius: 4px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                              stop:0 #ffffff, stop:0.5 #eef7ff, stop:0.51 #dbeefd, stop:1 #c9e5fb);
}
QPushButton:hover {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                              stop:0 #ffffff, stop:0.5 #f6fbff, stop:0.51 #e8f5ff, stop:1 #d9eeff);
}
QPushButton:pressed {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #bcdcf6, stop:1 #e3f2fe);
}
QPushButton:disabled {
  color: rgba(23, 90, 148, 110);
  border-color: rgba(23, 90, 148, 110);
  background: rgba(255, 255, 255, 90);
}
)";

// The object name matters: the style sheet picks labels by id (#LabelTimeLeft and others) and
// styles only direct children of PanelBk, which is why PanelBk is passed as parent.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text = {}) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

// Each button starts at 100 by 26 at (x, y). NoFocus keeps clicks from taking keyboard focus.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(x, y, 100, 26);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

TFrmPress::TFrmPress(TProgressWindowLinks links, QWidget* mainWindow)
    : QWidget(mainWindow,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                  Qt::NoDropShadowWindowHint),
      FLinks(std::move(links)),
      FEstimate(FLinks.Clock) {
  FormCreate();
}

TFrmPress::~TFrmPress() = default;

// With no parent, the origin stands in for the main window's corner, so the recorded offset equals
// the window's own position.
void TFrmPress::ShowOverMain() {
  const QPoint at = parentWidget() ? parentWidget()->pos() : QPoint();
  ShowOverMain(at.x(), at.y());
}

void TFrmPress::ShowOverMain(int mainLeft, int mainTop) {
  // Centring happens only on the first show. A later show keeps the place where the user or
  // FollowMain left the window.
  if (!FPlaced) {
    FPlaced = true;
    QRect over;
    if (parentWidget())
      over = parentWidget()->frameGeometry();
    else if (const QScreen* shownOn = screen())
      over = shownOn->availableGeometry();
    move(over.x() + (over.width() - ClientWidth) / 2, over.y() + (over.height() - ClientHeight) / 2);
  }
  show();
  // The offset is taken after show, from the placed position. FollowMain adds it to the main
  // window's new corner.
  RecordOffset(mainLeft, mainTop);
}

void TFrmPress::FormCreate() {
  setObjectName(QStringLiteral("FrmPress"));
  // An accepted close destroys the window, which is why the view clears its pointer on Closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(ClientWidth, ClientHeight);
  setStyleSheet(QLatin1String(SkinStyle));

  PanelBk = new QWidget(this);
  PanelBk->setObjectName(QStringLiteral("PanelBk"));
  PanelBk->setAttribute(Qt::WA_StyledBackground);
  PanelBk->setGeometry(0, 0, ClientWidth, ClientHeight);

  RzPanel1 = new QWidget(PanelBk);
  RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
  RzPanel1->setAttribute(Qt::WA_StyledBackground);
  RzPanel1->setGeometry(1, 1, 310, 75);

  // The progress controls are placed in window coordinates over the panels.
  ProgressBarTotal = new QProgressBar(PanelBk);
  ProgressBarTotal->setObjectName(QStringLiteral("ProgressBarTotal"));
  ProgressBarTotal->setGeometry(27, 24, 259, 6);
  ProgressBarTotal->setRange(0, 100);
  ProgressBarTotal->setValue(0);
  ProgressBarTotal->setTextVisible(false);

  LabelCaption = MakeLabel(PanelBk, "LabelCaption", QStringLiteral("Converting..."));
  LabelPercent = MakeLabel(PanelBk, "LabelPercent", QStringLiteral("0%"));
  LabelOutPutTitle = MakeLabel(PanelBk, "LabelOutPutTitle", QStringLiteral("Output:"));
  LabelOutPut = MakeLabel(PanelBk, "LabelOutPut");
  // It shows output names: a name such as "<u>x.mp4" is text, not markup.
  LabelOutPut->setTextFormat(Qt::PlainText);
  LabelSpeedTitle = MakeLabel(PanelBk, "LabelSpeedTitle", QStringLiteral("Speed:"));
  LabelSpeed = MakeLabel(PanelBk, "LabelSpeed");
  LabelTimeLeft = MakeLabel(PanelBk, "LabelTimeLeft");
  LabelPaused = MakeLabel(PanelBk, "LabelPaused", QStringLiteral("Paused"));
  LabelFinished = MakeLabel(PanelBk, "LabelFinished", QStringLiteral("Finished"));
  LabelTimeLeftTitle = MakeLabel(PanelBk, "LabelTimeLeftTitle", QStringLiteral("Time left:"));
  LabelEstimating = MakeLabel(PanelBk, "LabelEstimating", QStringLiteral("estimating..."));
  // These four labels stay hidden. They only hold translatable words that the caption and the
  // time-left line copy from.
  for (QLabel* words : {LabelPaused, LabelFinished, LabelTimeLeftTitle, LabelEstimating})
    words->hide();

  // The buttons leave the left of their row to the Preview check box.
  BtnPause = MakeButton(PanelBk, "BtnPause", Messages().MS_Pause, 104, 78);
  BtnCancel = MakeButton(PanelBk, "BtnCancel", QStringLiteral("Cancel"), 206, 78);
  // Cancel is enabled only while paused or after the batch ends. closeEvent refuses any close
  // while it is disabled.
  BtnCancel->setEnabled(false);
  connect(BtnPause, &QPushButton::clicked, this, &TFrmPress::BtnPauseClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TFrmPress::BtnCancelClick);
  // Open folder takes Pause's slot. OfferOpenFolder sizes it and shows it.
  BtnOpenFolder = MakeButton(PanelBk, "BtnOpenFolder", QStringLiteral("Open folder"), 104, 78);
  BtnOpenFolder->hide();
  connect(BtnOpenFolder, &QPushButton::clicked, this, &TFrmPress::OpenFolderClicked);

  CheckBoxPreview = new QCheckBox(QStringLiteral("Preview"), PanelBk);
  CheckBoxPreview->setObjectName(QStringLiteral("CheckBoxPreview"));
  CheckBoxPreview->setFocusPolicy(Qt::NoFocus);
  ImagePreview = MakeLabel(PanelBk, "ImagePreview");
  ImagePreview->setAlignment(Qt::AlignCenter);
  // The preview sits just below the base client area, centred. ApplyHeight moves it down as output
  // lines are added.
  ImagePreview->setGeometry((ClientWidth - PreviewSize.width()) / 2, ClientHeight, PreviewSize.width(),
                            PreviewSize.height());
  ImagePreview->setAccessibleName(QStringLiteral("Picture being encoded"));
  ImagePreview->hide();
  // The check box resizes this window and tells the owner, which switches the live feed.
  connect(CheckBoxPreview, &QCheckBox::toggled, this, [this](bool on) {
    SetPreviewShown(on);
    emit PreviewToggled(on);
  });

  // The shadow exists before the first SetPreviewShown, so ApplyHeight can refresh it for the
  // first height.
  FShadow = std::make_unique<TFormShadow>(this, QColor::fromRgb(ShadowColor));
  SetPreviewShown(false);

  // With no languages folder, the built-in English texts stay.
  if (!FLinks.LanguagesFolder.isEmpty()) TranslateWindow(*this, FLinks.LanguagesFolder, FLinks.Language);
  ApplyFonts();
  // The accessible names are copied after translation so they match the words shown.
  CheckBoxPreview->setAccessibleName(CheckBoxPreview->text());
  BtnOpenFolder->setAccessibleName(BtnOpenFolder->text());

  // Labels are laid out after translation and fonts: their widths follow the texts.
  PlaceRightAligned(LabelOutPutTitle, 69, 41);
  PlaceRightAligned(LabelSpeedTitle, 69, 57);
  PlaceRightAligned(LabelPercent, 286, 7);
  LabelCaption->setGeometry(27, 7, 180, LabelCaption->sizeHint().height());
  // The translated caption is kept so that Resume can restore it after Paused or Finished has
  // replaced it.
  FCaptionRunning = LabelCaption->text();
  setWindowTitle(FCaptionRunning);  // the name a screen reader gives the window
  // Empty text still lays the label out as one line, which keeps FExtraHeight at zero.
  SetOutPutText({});
  LabelSpeed->setGeometry(77, 57, 120, LabelSpeed->sizeHint().height());
  PlaceRightAligned(LabelTimeLeft, 286, 57);

  FTimeLeftTimer = new QTimer(this);
  FTimeLeftTimer->setInterval(TimeLeftTickMs);
  connect(FTimeLeftTimer, &QTimer::timeout, this, &TFrmPress::RefreshTimeLeft);
  // This fills the time-left line before the timer's first tick.
  RefreshTimeLeft();
}

void TFrmPress::ApplyFonts() {
  QFont windowFont;
  QFont buttonFont;
  // Only the exact value "Chinese" picks the CJK set, and then the buttons share the window font.
  // Any other language gets a larger bold face on the buttons.
  if (FLinks.Language == QLatin1String("Chinese")) {
    // A CJK font: SimSun where installed, else the usual Linux CJK families.
    const QStringList cjk{QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                          QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("AR PL UMing CN"),
                          QStringLiteral("Sans Serif")};
    windowFont.setFamilies(cjk);
    windowFont.setPointSize(9);
    buttonFont = windowFont;
  } else {
    windowFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                            QStringLiteral("Sans Serif")});
    windowFont.setPointSize(8);
    buttonFont.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                            QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    buttonFont.setPointSize(11);
    buttonFont.setBold(true);
  }
  setFont(windowFont);
  BtnPause->setFont(buttonFont);
  BtnCancel->setFont(buttonFont);
  BtnOpenFolder->setFont(buttonFont);
  // Left of Pause; a long word is cut rather than pushed under the button.
  CheckBoxPreview->setGeometry(6, 82 + FExtraHeight, std::min(CheckBoxPreview->sizeHint().width(), 104 - 6 - 2),
                               CheckBoxPreview->sizeHint().height());
}

void TFrmPress::SetPreviewShown(bool shown) {
  FPreviewShown = shown;
  ImagePreview->setVisible(shown);
  // Clearing on hide means that turning the preview on again shows an empty frame until the next
  // picture arrives, not an old one.
  if (!shown) ImagePreview->clear();
  ApplyHeight();
}

void TFrmPress::ApplyHeight() {
  // The usual height, the lines of tasks side by side, then the preview.
  const int top = ClientHeight + FExtraHeight;
  // Example: with two output names and the preview on, the height is ClientHeight, plus one line
  // spacing, plus PreviewHeight.
  const int height = top + (FPreviewShown ? PreviewHeight : 0);
  setFixedSize(ClientWidth, height);
  PanelBk->setGeometry(0, 0, ClientWidth, height);
  // The preview always sits directly under the text area, however far that area has grown.
  ImagePreview->move(ImagePreview->x(), top);
  SetRoundedOutline(height);
  // The check skips the shadow once closeEvent has released it.
  if (FShadow) FShadow->RefreshPicture();
}

void TFrmPress::ShowPicture(const QImage& picture) {
  // Pictures are dropped while the preview is off. A picture is scaled to fit PreviewSize less one
  // pixel on each side, keeping its aspect.
  if (!ImagePreview->isVisible() || picture.isNull()) return;
  ImagePreview->setPixmap(QPixmap::fromImage(
      picture.scaled(PreviewSize - QSize(2, 2), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TFrmPress::OfferOpenFolder() {
  // As wide as its words need, ending where Pause ended.
  const int width = std::clamp(BtnOpenFolder->sizeHint().width() + 12, 100, 198);
  BtnOpenFolder->setGeometry(204 - width, 78 + FExtraHeight, width, 26);
  BtnOpenFolder->show();
}

void TFrmPress::PlaceRightAligned(QLabel* label, int right, int y) {
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  const QSize hint = label->sizeHint();
  // The label is at least 40 wide. Text ends exactly at right, so a title ending at 69 sits just
  // left of the values that start at 77.
  const int width = std::max(hint.width(), 40);
  label->setGeometry(right - width, y, width, hint.height());
}

void TFrmPress::SetOutPutText(const QString& text) {
  // Long file names are shortened in the middle; the whole name is the tool
  // tip. Tasks side by side come one name a line.
  const int width = ClientWidth - 77 - 12;
  const QFontMetrics metrics(LabelOutPut->font());
  const QStringList names = text.split(QLatin1Char('\n'));
  QStringList shown;
  for (const QString& name : names) shown << metrics.elidedText(name, Qt::ElideMiddle, width);
  LabelOutPut->setText(shown.join(QLatin1Char('\n')));
  // A tool tip appears only if some name was shortened; it then holds the full list.
  LabelOutPut->setToolTip(LabelOutPut->text() == text ? QString() : PlainToolTip(text));
  LabelOutPut->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The height is one line spacing per name plus 2, so three names get three lines.
  LabelOutPut->setGeometry(77, 41, width, metrics.lineSpacing() * int(names.size()) + 2);
  GrowForLines(int(names.size()));
}

void TFrmPress::GrowForLines(int lines) {
  // Each name past the first pushes the speed row and the buttons down.
  const int extra = QFontMetrics(LabelOutPut->font()).lineSpacing() * std::max(lines - 1, 0);
  // An unchanged line count moves nothing, so repeated progress updates cause no relayout.
  if (extra == FExtraHeight) return;
  // The shift is relative: going from three lines back to one moves the rows up by two line
  // spacings.
  const int shift = extra - FExtraHeight;
  FExtraHeight = extra;
  for (QWidget* below : {static_cast<QWidget*>(LabelSpeedTitle), static_cast<QWidget*>(LabelSpeed),
                         static_cast<QWidget*>(LabelTimeLeft), static_cast<QWidget*>(BtnPause),
                         static_cast<QWidget*>(BtnCancel), static_cast<QWidget*>(CheckBoxPreview),
                         static_cast<QWidget*>(BtnOpenFolder)})
    below->move(below->x(), below->y() + shift);
  RzPanel1->resize(RzPanel1->width(), RzPanel1->height() + shift);
  ApplyHeight();
}

void TFrmPress::SetRoundedOutline(int height) {
  // Rounded outline: the panel's bounds, one pixel larger to the right and
  // bottom, with 4 by 4 corner ellipses.
  QPainterPath outline;
  // The mask clips the window to this rounded shape, and it is rebuilt for every height.
  outline.addRoundedRect(QRectF(0, 0, ClientWidth + 1, height + 1), 2, 2);
  setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void TFrmPress::RecordOffset(int mainLeft, int mainTop) {
  FOffset = pos() - QPoint(mainLeft, mainTop);
}

void TFrmPress::UpdateProgress(int percent, const QString& outputText, const QString& speedText) {
  SetPercent(percent);
  // The plain face is set before SetOutPutText, because elision measures with this label's font.
  QFont normal = LabelOutPut->font();
  normal.setBold(false);
  normal.setItalic(false);
  LabelOutPut->setFont(normal);
  SetOutPutText(outputText);
  LabelSpeed->setText(speedText);
  // ShowDone hides these titles; a progress update brings them back.
  LabelOutPutTitle->setVisible(true);
  LabelSpeedTitle->setVisible(true);
  LabelSpeed->setVisible(true);
  RefreshTimeLeft();
}

void TFrmPress::SetPercent(int percent) {
  // Out-of-range values are clamped: 120 shows 100%, and -5 shows 0%.
  const int clamped = std::clamp(percent, 0, 100);
  ProgressBarTotal->setValue(clamped);
  LabelPercent->setText(QStringLiteral("%1%").arg(clamped));
}

void TFrmPress::ShowDone(int errorCount, int warningCount, const QString& details) {
  SetPercent(100);
  FTimeLeftTimer->stop();
  LabelOutPutTitle->setVisible(false);
  LabelSpeedTitle->setVisible(false);
  LabelSpeed->setVisible(false);
  LabelTimeLeft->setVisible(false);
  QString text = Messages().MS_InfoComplet;
  // Example: 2 errors and 1 warning append " (2 …)" and then " (1 …)" after the complete message,
  // using the translated words.
  if (errorCount >= 1)
    text += QStringLiteral(" (") + QString::number(errorCount) + QLatin1Char(' ') +
            Messages().MS_Error + QLatin1Char(')');
  if (warningCount >= 1)
    text += QStringLiteral(" (") + QString::number(warningCount) + QLatin1Char(' ') + Messages().MS_Warning +
            QLatin1Char(')');
  // This removes any extra height from several names, moving the rows back up before the label is
  // placed again.
  GrowForLines(1);
  LabelOutPut->setText(text);
  // Plain text: file names are never markup.
  LabelOutPut->setToolTip(PlainToolTip(details));
  LabelOutPut->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  LabelOutPut->setGeometry(30, 54, ClientWidth - 2 * 30, LabelOutPut->sizeHint().height());
  LabelOutPut->setVisible(true);
  BtnPause->setVisible(false);
  CheckBoxPreview->setVisible(false);  // nothing more to watch; the last picture stays
  LabelCaption->setText(LabelFinished->text());
  BtnCancel->setText(Messages().MS_Close);
  // FCancelTag 1 marks the ended batch. RefreshTimeLeft stops changing the line, and ConfirmCancel
  // lets the window close without asking.
  FCancelTag = 1;
  BtnCancel->setEnabled(true);
}

void TFrmPress::FollowMain(int mainLeft, int mainTop) {
  move(QPoint(mainLeft, mainTop) + FOffset);
}

void TFrmPress::StartBatchClock(int taskCount, const std::vector<int64_t>& knownTotals) {
  FEstimate.Start(taskCount, knownTotals);
  // A window left paused starts the new estimate paused as well.
  if (FPauseTag != 0) FEstimate.Pause();
  FTimeLeftTimer->start();
  RefreshTimeLeft();
}

void TFrmPress::ReportTaskProgress(int taskIndex, int64_t currentUs, int64_t totalUs) {
  FEstimate.Progress(taskIndex, currentUs, totalUs);
  RefreshTimeLeft();
}

void TFrmPress::ReportTaskEnded(int taskIndex, bool finished) {
  FEstimate.TaskEnded(taskIndex, finished);
  RefreshTimeLeft();
}

void TFrmPress::RefreshTimeLeft() {
  if (FCancelTag == 1) return;
  const std::optional<int64_t> left = FEstimate.TimeLeftUs();
  // No figure until the speed and the work left are known.
  LabelTimeLeft->setText(LabelTimeLeftTitle->text() + QLatin1Char(' ') +
                         (left ? FormatTimeLeft(*left) : LabelEstimating->text()));
  // The label is placed again on every refresh, because its width follows the text.
  PlaceRightAligned(LabelTimeLeft, 286, 57 + FExtraHeight);
}

void TFrmPress::BtnPauseClick() {
  // Without run control the button does nothing, and the labels stay as they are.
  if (!FLinks.RunControl) return;
  // FPauseTag 0 means running and 1 means paused. Cancel is enabled only while paused.
  if (FPauseTag != 0) {
    FLinks.RunControl->Resume();
    FEstimate.Resume();
    BtnCancel->setEnabled(false);
    BtnPause->setText(Messages().MS_Pause);
    LabelCaption->setText(FCaptionRunning);
    FPauseTag = 0;
  } else {
    FLinks.RunControl->Pause();
    FEstimate.Pause();
    BtnCancel->setEnabled(true);
    BtnPause->setText(Messages().MS_Resume);
    LabelCaption->setText(LabelPaused->text());
    FPauseTag = 1;
  }
  RefreshTimeLeft();
}

bool TFrmPress::ConfirmCancel() {
  if (FCancelTag == 1) return true;  // the batch has ended: nothing to cancel
  const auto answer =
      FLinks.Prompts
          ? FLinks.Prompts->Message(this, Messages().MS_InfoCancelTask, Messages().MS_Info,
                                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
          : QMessageBox::No;
  if (answer != QMessageBox::Yes) return false;
  // Stop is called only after Yes. The window then closes through BtnCancelClick or closeEvent.
  if (FLinks.RunControl) FLinks.RunControl->Stop();
  return true;
}

void TFrmPress::BtnCancelClick() {
  if (!ConfirmCancel()) return;
  // This is set so that closeEvent does not ask a second time.
  FCancelConfirmed = true;
  close();
}

void TFrmPress::closeEvent(QCloseEvent* event) {
  // A close from outside (window manager, Alt+F4) goes the way of the
  // button, so the main window is never left locked; while the batch runs
  // unpaused there is nothing to close.
  if (!FCancelConfirmed && (!BtnCancel->isEnabled() || !ConfirmCancel())) {
    event->ignore();
    return;
  }
  FTimeLeftTimer->stop();
  // Releasing the shadow here makes any later ApplyHeight skip it.
  FShadow.reset();
  event->accept();
  // Closed comes after the accept. The owner clears its pointer, and WA_DeleteOnClose then deletes
  // the window.
  emit Closed();
}

}  // namespace vc

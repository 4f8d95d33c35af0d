/*
 * Builds the left half of the window at its 462x480 smallest size: the task list with its Add and
 * Remove buttons and menus, the preview picture, the track bar with its frame-step buttons, and
 * the preview-mode button. Wire turns clicks, menu choices and the check box into signals. The
 * event filter adds file drops on the list and arrow keys on the track bar. The Show and Set
 * methods the program calls block signals wherever a change would otherwise look like the person's
 * edit. resizeEvent moves and stretches the same controls, splitting any extra height between the
 * list and the picture.
 */
#include "tasks/source_panel.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QResizeEvent>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QUrl>

#include "core/message_texts.h"
#include "tasks/task_columns.h"
#include "widgets/image_view.h"
#include "widgets/named_widget.h"
#include "widgets/track_selection.h"

namespace vc {

namespace {

// A 30x24 frame-step button with its tooltip and the "step" style role; the three are placed 34
// pixels apart, at x=96, 130 and 164.
QPushButton* StepButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint, int x, int y) {
  auto* button = Named(new QPushButton(text, parent), name);
  button->setToolTip(hint);
  button->setGeometry(x, y, 30, 24);
  button->setProperty("role", QStringLiteral("step"));
  return button;
}

}  // namespace

// Places every control where it belongs at 462x480, and resizeEvent's formulas give the same
// places at that size; Wire runs last, so none of the setup calls above reach the panel's signals.
TSourcePanel::TSourcePanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("PanelSource"));
  setFrameShape(QFrame::NoFrame);

  LabelSource = Named(new QLabel(tr("Source"), this), "LabelSource");
  LabelSource->setProperty("role", QStringLiteral("heading"));
  LabelSource->setGeometry(4, 4, 84, 24);  // the check box follows it

  // Beside the list it rules: the folder field's row has no room for it.
  CheckBoxSameFolder = Named(new QCheckBox(tr("Same folder for all tasks"), this), "CheckBoxSameFolder");
  CheckBoxSameFolder->setToolTip(tr("A chosen output folder becomes the folder of every task"));
  CheckBoxSameFolder->setGeometry(90, 4, 168, 24);
  CheckBoxSameFolder->setChecked(FSameFolder);

  BtnAdd = Named(new QPushButton(tr("Add"), this), "BtnAdd");
  // At w=462, resizeEvent puts Add at w-200 = 262 and Remove at w-98 = 364, the same places as
  // here.
  BtnAdd->setGeometry(262, 2, 96, 28);
  BtnAdd->setProperty("role", QStringLiteral("primary"));
  BtnClear = Named(new QPushButton(tr("Remove"), this), "BtnClear");
  BtnClear->setGeometry(364, 2, 96, 28);

  ListViewFiles = Named(new QTreeWidget(this), "ListViewFiles");
  // The list ends at 34+164 = 198, and the picture frame starts six pixels lower at 204, the same
  // gap resizeEvent keeps.
  ListViewFiles->setGeometry(0, 34, 462, 164);
  ListViewFiles->setRootIsDecorated(false);
  ListViewFiles->setUniformRowHeights(true);
  ListViewFiles->setSelectionMode(QAbstractItemView::SingleSelection);
  ListViewFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewFiles->setAlternatingRowColors(true);
  ListViewFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  ListViewFiles->setAcceptDrops(true);
  ListViewFiles->setIconSize(QSize(16, 16));
  ListViewFiles->setHeaderLabels(
      {tr("Video File"), tr("Output Format"), tr("Total Time"), tr("Clip Time"), tr("Progress")});
  // Narrow enough that five columns fit the list without a scroll bar.
  const int widths[] = {126, 92, 84, 84, 62};
  // The five widths add up to 448, inside the 462-wide list.
  for (int column = 0; column < 5; ++column) ListViewFiles->setColumnWidth(column, widths[column]);
  // resizeEvent widens the file, format and progress columns itself, so the last column is not
  // stretched.
  ListViewFiles->header()->setStretchLastSection(false);

  PanelViewBk = Named(new QFrame(this), "PanelViewBk");
  PanelViewBk->setGeometry(0, 204, 462, 214);
  FView = Named(new TImageView(PanelViewBk), "ImagePrev");
  // ImagePrev and FView hold the same widget: FView for its picture calls and click signal,
  // ImagePrev as the label placed here and in resizeEvent.
  ImagePrev = FView;
  ImagePrev->setGeometry(1, 1, 460, 212);
  ImagePrev->setAlignment(Qt::AlignCenter);

  TrackBarPlay = Named(new QSlider(Qt::Horizontal, this), "TrackBarPlay");
  // 0..100 holds only until ShowTrack sets the real maximum.
  TrackBarPlay->setRange(0, 100);
  TrackBarPlay->setGeometry(0, 422, 462, 22);
  FClipMarks = new TTrackSelection(TrackBarPlay);

  LabelPTS = Named(new QLabel(QStringLiteral("00:00:00.000"), this), "LabelPTS");
  LabelPTS->setGeometry(2, 450, 92, 24);
  BtnPrvKeyFrame = StepButton(this, "BtnPrvKeyFrame", QStringLiteral("\u00AB"),
                              tr("Previous key frame"), 96, 450);
  BtnNextFrame = StepButton(this, "BtnNextFrame", QStringLiteral("\u25B6"), tr("Next frame"),
                            130, 450);
  BtnNextKeyFrame = StepButton(this, "BtnNextKeyFrame", QStringLiteral("\u00BB"),
                               tr("Next key frame"), 164, 450);
  LabelVideoSize = Named(new QLabel(this), "LabelVideoSize");
  LabelVideoSize->setGeometry(200, 450, 90, 24);
  BtnPreview = Named(new QPushButton(tr("Preview - Output Video"), this), "BtnPreview");
  BtnPreview->setGeometry(296, 448, 166, 28);

  PopupMenuRemove = Named(new QMenu(this), "PopupMenuRemove");
  PM_Removeall = Named(PopupMenuRemove->addAction(tr("Remove All")), "PM_Removeall");
  PM_RemoveSelected = Named(PopupMenuRemove->addAction(tr("Remove Checked")), "PM_RemoveSelected");
  PM_RemoveSelected->setData(0);
  PM_RemoveUnselected =
      Named(PopupMenuRemove->addAction(tr("Remove Unchecked")), "PM_RemoveUnselected");
  PM_RemoveUnselected->setData(1);

  PopupMenuTask = Named(new QMenu(this), "PopupMenuTask");
  PM_RemoveSel = Named(PopupMenuTask->addAction(tr("Remove selected")), "PM_RemoveSel");
  // The Add dialog picks files only; a folder's videos come from here.
  PM_AddFolder = Named(PopupMenuTask->addAction(tr("Add Folder...")), "PM_AddFolder");
  PM_AddFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));

  PopupMenuPreview = Named(new QMenu(this), "PopupMenuPreview");
  PM_OutputVideo = Named(PopupMenuPreview->addAction(tr("Output Video")), "PM_OutputVideo");
  // The data 0 and 1 match the mode numbers Wire emits in PreviewModeChosen, which ShowPreviewMode
  // also takes.
  PM_OutputVideo->setData(0);
  PM_SourceVideo = Named(PopupMenuPreview->addAction(tr("Source Video")), "PM_SourceVideo");
  PM_SourceVideo->setData(1);
  BtnPreview->setProperty("tag", FPreviewMode);
  Wire();
}

void TSourcePanel::Wire() {
  connect(BtnAdd, &QPushButton::clicked, this, &TSourcePanel::AddClicked);
  // The entry's key works anywhere in the window while the panel shows.
  addAction(PM_AddFolder);
  connect(PM_AddFolder, &QAction::triggered, this, &TSourcePanel::AddFolderWanted);
  connect(BtnClear, &QPushButton::clicked, this, [this] {
    // The remove menu opens just inside the button's lower-left corner, two pixels in from each
    // edge.
    PopupMenuRemove->popup(BtnClear->mapToGlobal(QPoint(2, BtnClear->height() - 2)));
  });
  connect(PM_Removeall, &QAction::triggered, this, &TSourcePanel::RemoveAllWanted);
  // true asks to remove the checked tasks, false the unchecked ones.
  connect(PM_RemoveSelected, &QAction::triggered, this, [this] { emit RemoveCheckedWanted(true); });
  connect(PM_RemoveUnselected, &QAction::triggered, this, [this] { emit RemoveCheckedWanted(false); });
  connect(PM_RemoveSel, &QAction::triggered, this, &TSourcePanel::RemoveHighlightedWanted);
  connect(ListViewFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
    // Set just before the popup, so Remove selected is enabled only while some row is highlighted.
    PM_RemoveSel->setEnabled(!ListViewFiles->selectedItems().isEmpty());
    PopupMenuTask->popup(ListViewFiles->viewport()->mapToGlobal(position));
  });
  // TaskMenuOpening lets the owners of entries added through AddTaskMenuEntry set them up before
  // the menu shows.
  connect(PopupMenuTask, &QMenu::aboutToShow, this, &TSourcePanel::TaskMenuOpening);
  connect(CheckBoxSameFolder, &QCheckBox::toggled, this, [this](bool on) {
    // The field changes before the signal, so a slot that reads SameFolderForAll already sees the
    // new state.
    FSameFolder = on;
    emit SameFolderChanged(on);
  });
  connect(ListViewFiles, &QTreeWidget::itemSelectionChanged, this, &TSourcePanel::SelectionChanged);
  // With several rows highlighted the focus frame names the task shown, and
  // it moves among them without any change of the highlight.
  connect(ListViewFiles, &QTreeWidget::currentItemChanged, this, [this] { emit SelectionChanged(); });
  // Drag and drop events reach an item view's viewport, not the view itself, so the filter watches
  // the viewport.
  ListViewFiles->viewport()->installEventFilter(this);
  connect(TrackBarPlay, &QSlider::valueChanged, this, &TSourcePanel::TrackMoved);
  connect(TrackBarPlay, &QSlider::sliderReleased, this, &TSourcePanel::TrackReleased);
  // Filtering the bar's key presses lets TrackKey take the arrows before the slider moves itself.
  TrackBarPlay->installEventFilter(this);
  connect(BtnPrvKeyFrame, &QPushButton::clicked, this, &TSourcePanel::PreviousKeyFrameClicked);
  connect(BtnNextFrame, &QPushButton::clicked, this, &TSourcePanel::NextFrameClicked);
  connect(BtnNextKeyFrame, &QPushButton::clicked, this, &TSourcePanel::NextKeyFrameClicked);
  connect(BtnPreview, &QPushButton::clicked, this, [this] {
    PopupMenuPreview->popup(BtnPreview->mapToGlobal(QPoint(0, BtnPreview->height())));
  });
  connect(PM_OutputVideo, &QAction::triggered, this, [this] { emit PreviewModeChosen(0); });
  connect(PM_SourceVideo, &QAction::triggered, this, [this] { emit PreviewModeChosen(1); });
  connect(FView, &TImageView::Clicked, this, &TSourcePanel::PictureClicked);
}

void TSourcePanel::ShowSameFolder(bool on) {
  // Blocked so that showing the program's value emits no SameFolderChanged.
  const QSignalBlocker quiet(CheckBoxSameFolder);
  CheckBoxSameFolder->setChecked(on);
  FSameFolder = on;
}

// True only while the panel is shown and Add is enabled.
bool TSourcePanel::AddAvailable() const { return !isHidden() && BtnAdd->isEnabled(); }

void TSourcePanel::TriggerAdd() {
  // Does nothing while the panel is hidden, matching AddAvailable.
  if (!isHidden()) BtnAdd->click();
}

void TSourcePanel::FocusAddButton() { BtnAdd->setFocus(); }

QString TSourcePanel::AddFolderCaption() const { return PM_AddFolder->text(); }

QAction* TSourcePanel::AddTaskMenuEntry(const char* name, const QString& text) {
  // New entries come after Remove selected and Add Folder..., in the order of the calls.
  return Named(PopupMenuTask->addAction(text), name);
}

void TSourcePanel::ShowRemoveHighlighted(bool shown) { PM_RemoveSel->setVisible(shown); }

void TSourcePanel::ShowPicture(const QImage& picture) { FView->SetPicture(picture); }

void TSourcePanel::ClearPicture() { FView->ClearPicture(); }

const QImage& TSourcePanel::Picture() const { return FView->Picture(); }

void TSourcePanel::ShowPictureArea(bool shown) { PanelViewBk->setVisible(shown); }

void TSourcePanel::ShowTime(const QString& text) { LabelPTS->setText(text); }

void TSourcePanel::ShowVideoSize(const QString& text) { LabelVideoSize->setText(text); }

// The frame buttons open only when both flags are true.
void TSourcePanel::SetPreviewEnabled(bool enabled, bool frameButtons) {
  TrackBarPlay->setEnabled(enabled);
  LabelPTS->setEnabled(enabled);
  for (QWidget* button : std::initializer_list<QWidget*>{BtnPrvKeyFrame, BtnNextFrame, BtnNextKeyFrame})
    button->setEnabled(enabled && frameButtons);
  // Closing the preview returns the handle to 0 without a TrackMoved and marks the size as not
  // available.
  if (!enabled) {
    ShowTrackPosition(0);
    LabelVideoSize->setText(Messages().MS_NotAvailable);
  }
}

void TSourcePanel::SetBusy(bool busy) {
  // The picture area and the bar both show a busy cursor; unsetting gives each back the cursor it
  // inherits.
  for (QWidget* widget : std::initializer_list<QWidget*>{PanelViewBk, TrackBarPlay}) {
    if (busy)
      widget->setCursor(Qt::BusyCursor);
    else
      widget->unsetCursor();
  }
}

void TSourcePanel::ShowPreviewMode(int mode) {
  FPreviewMode = mode;
  // The caption comes from the chosen action's text with any '&' mnemonic markers removed, so a
  // translated "&Source Video" shows as "Source Video".
  QString caption = (mode == 0 ? PM_OutputVideo : PM_SourceVideo)->text();
  caption.remove(QLatin1Char('&'));
  BtnPreview->setText(Messages().MS_Preview + QStringLiteral(" - ") + caption);
  BtnPreview->setProperty("tag", mode);
}

// Builds the caption from FPreviewMode, so it follows the last mode ShowPreviewMode was given.
void TSourcePanel::Retranslate() {
  // The button names the preview it shows in the new language.
  BtnPreview->setText(Messages().MS_Preview + QStringLiteral(" - ") +
                      (FPreviewMode == 0 ? PM_OutputVideo : PM_SourceVideo)->text());
}

void TSourcePanel::ShowTrack(int maximum, int position) {
  // Blocked so that the program's moves emit no valueChanged and hence no TrackMoved. The maximum
  // is set first so that a position up to the new maximum is not clamped to the old range.
  const QSignalBlocker quiet(TrackBarPlay);
  TrackBarPlay->setMaximum(maximum);
  TrackBarPlay->setValue(position);
  FClipMarks->update();  // its range signal was held back
}

void TSourcePanel::ShowTrackPosition(int position) {
  // Also blocked: a position the program sets never reaches TrackMoved.
  const QSignalBlocker quiet(TrackBarPlay);
  TrackBarPlay->setValue(position);
}

void TSourcePanel::SetTrackPageStep(int step) { TrackBarPlay->setPageStep(step); }

int TSourcePanel::TrackMaximum() const { return TrackBarPlay->maximum(); }

int TSourcePanel::TrackPosition() const { return TrackBarPlay->value(); }

bool TSourcePanel::TrackHeld() const { return TrackBarPlay->isSliderDown(); }

void TSourcePanel::FocusTrack() {
  // Takes focus only when the bar is enabled, visible within its window and able to take focus at
  // all.
  if (TrackBarPlay->isEnabled() && TrackBarPlay->isVisibleTo(TrackBarPlay->window()) &&
      TrackBarPlay->focusPolicy() != Qt::NoFocus)
    TrackBarPlay->setFocus();
}

void TSourcePanel::ShowClipMarks(int start, int end) { FClipMarks->SetSelection(start, end); }

bool TSourcePanel::TrackKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  // Right steps to the next key frame, or with Shift to the next frame; the check on
  // BtnNextKeyFrame covers all three buttons, which SetPreviewEnabled opens and closes together.
  if (key == Qt::Key_Right && BtnNextKeyFrame->isEnabled()) {
    (shift ? BtnNextFrame : BtnNextKeyFrame)->click();
    return true;
  }
  if (key == Qt::Key_Left && BtnPrvKeyFrame->isEnabled()) {
    // Left steps to the previous key frame; Shift+Left is still taken but does nothing, since
    // there is no previous-frame button.
    if (!shift) BtnPrvKeyFrame->click();
    return true;
  }
  return false;
}

void TSourcePanel::keyPressEvent(QKeyEvent* event) {
  // Plain means no modifier except the keypad flag, so the keypad's Enter counts, while
  // Ctrl+Return goes on to the base class.
  const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    emit ConvertKeyPressed();
    return;
  }
  QFrame::keyPressEvent(event);
}

bool TSourcePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TrackBarPlay) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Keys that TrackKey takes stop here; all others reach the slider.
      if (TrackKey(key->key(), key->modifiers())) return true;
    }
    return QFrame::eventFilter(watched, event);
  }
  // Events for anything other than the bar and the list's viewport pass on untouched.
  if (watched != ListViewFiles->viewport()) return QFrame::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      // Only drags that carry URLs are accepted; the others return false, so the list handles them
      // itself.
      if (drag->mimeData()->hasUrls()) {
        drag->acceptProposedAction();
        return true;
      }
      return false;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!drop->mimeData()->hasUrls()) return false;  // rows moved inside the list
      QStringList files;
      // Only local files are kept; the list is emitted even if every URL was remote and it ends up
      // empty.
      for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
      drop->acceptProposedAction();
      emit FilesDropped(files);
      return true;
    }
    default:
      return QFrame::eventFilter(watched, event);
  }
}

void TSourcePanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Width and height are clamped to the 462x480 minimum, so extra is never negative. Example: at
  // 600x580, extra = 100, the list gets 164+40 = 204 and the picture 214+60 = 274, with bottom at
  // 580.
  const int w = qMax(width(), 462);
  const int extra = qMax(height(), 480) - 480;
  const int listHeight = 164 + extra * 2 / 5;  // the picture gets the larger share
  const int viewHeight = 214 + extra - extra * 2 / 5;
  const int bottom = 480 + extra;
  BtnAdd->move(w - 200, 2);
  BtnClear->move(w - 98, 2);
  ListViewFiles->setGeometry(0, 34, w, listHeight);
  // The format name and a running task's state ("Converting 42%") get room
  // to show whole; the file name takes the rest.
  const int formatMore = qMin((w - 462) / 3, 80);
  // At w=600 each of the two extras is min(138/3, cap) = 46, and the file column gets
  // 126+138-46-46 = 172, so the three columns take all the added width.
  const int progressMore = qMin((w - 462) / 3, 70);
  ListViewFiles->setColumnWidth(ColFormat, 92 + formatMore);
  ListViewFiles->setColumnWidth(ColProgress, 62 + progressMore);
  ListViewFiles->setColumnWidth(ColFile, 126 + w - 462 - formatMore - progressMore);
  // The picture frame follows the list with the same six-pixel gap as the constructor's layout.
  PanelViewBk->setGeometry(0, 34 + listHeight + 6, w, viewHeight);
  ImagePrev->setGeometry(1, 1, w - 2, viewHeight - 2);
  // The offsets from bottom give back the first places at height 480: the bar at 422, the step row
  // at 450, and Preview at y=448 and x = 462-166 = 296.
  TrackBarPlay->setGeometry(0, bottom - 58, w, 22);
  for (QWidget* control : std::initializer_list<QWidget*>{LabelPTS, BtnPrvKeyFrame, BtnNextFrame,
                                                          BtnNextKeyFrame, LabelVideoSize})
    control->move(control->x(), bottom - 30);
  BtnPreview->move(w - 166, bottom - 32);
}

}  // namespace vc

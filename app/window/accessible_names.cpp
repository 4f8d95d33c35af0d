/*
 * Gives the main window's controls what a screen reader says, looking each control up by object
 * name in fixed tables. The tables cover caption-to-field buddies, names for controls with no
 * caption, and the tab order. A name that is not found is skipped, so a table may list controls
 * the window lacks. Glyph buttons take their tool tip as accessible name, and one event filter
 * keeps it current. Task list rows copy their cell tool tips into accessible descriptions whenever
 * top-level rows are inserted or changed.
 */
#include "window/accessible_names.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QTextDocument>
#include <QTreeWidget>

namespace vc {

namespace {

// Caption label -> the field it captions.
constexpr const char* CaptionPairs[][2] = {
    {"LabelFormat", "ComboBoxFormat"},
    {"LabelPath", "EditPath"},
    {"LabelEncoder", "ComboBoxEncoder"},
    {"LabelFrameSize", "ComboBoxFrameSize"},
    {"LabelVideoBitRate", "ComboBoxVideoBitRate"},
    {"LabelFrameRate", "ComboBoxFrameRate"},
    {"LabelAspectRatio", "ComboBoxAspectRatio"},
    {"LabelWatermarkFile", "EditPathWatermark"},
    {"LabelPostion", "ComboBoxPostion"},
    {"LabelMarginX", "SpinEditX"},
    {"LabelMarginY", "SpinEditY"},
    {"LabelSizeScale", "SpinSizeScale"},
    {"LabelRotate", "ComboBoxRotate"},
    {"LabelFlip", "ComboBoxFlip"},
    {"LabelQuality", "ComboBoxQuality"},
    {"LabelAudioEncoder", "ComboBoxAudioEncoder"},
    {"LabelAudioBitRate", "ComboBoxAudioBitRate"},
    {"LabelAudioSR", "ComboBoxAudioSR"},
    {"LabelAudioChannel", "ComboBoxAudioChannel"},
    {"LabelCutClip", "CheckBoxCut"},
    {"LabelLanguage", "BtnLanguage"},
};

// Controls without a caption on screen, and their English names.
struct TOwnName {
  // The object name looked up under the window.
  const char* Control;
  const char* Name;
};
// These names are set once, in English.
constexpr TOwnName OwnNames[] = {
    {"ListViewFiles", "Conversion tasks"},
    {"TrackBarPlay", "Position in the video"},
    {"ImagePrev", "Preview picture"},
};

// The keyboard's way through the main window.
constexpr const char* TabOrder[] = {
    "BtnAdd", "BtnClear", "ListViewFiles", "TrackBarPlay", "BtnPrvKeyFrame", "BtnNextFrame",
    "BtnNextKeyFrame", "BtnPreview", "ComboBoxFormat", "EditPath", "BtnPath", "PageControlVideo",
    "ComboBoxEncoder", "ComboBoxFrameSize", "RadioGroupSize0", "RadioGroupSize1",
    "RadioGroupSize2", "ComboBoxVideoBitRate", "ComboBoxFrameRate", "ComboBoxAspectRatio",
    "CheckBoxWatermark", "EditPathWatermark", "BtnPathWatermark", "ComboBoxPostion", "SpinEditX",
    "SpinEditY", "SpinSizeScale", "ComboBoxRotate", "ComboBoxFlip", "ComboBoxQuality",
    "ComboBoxAudioTracks", "ListAudioTracks", "ComboBoxSubtitles", "ComboBoxBurnTrack",
    "CheckBoxForcedSubtitles", "BtnAddSubtitleFile",
    "ComboBoxAudioEncoder", "ComboBoxAudioBitRate", "ComboBoxAudioSR", "ComboBoxAudioChannel",
    "CheckBoxCut", "BtnSetStart", "BtnSetEnd", "BtnGotoStart", "BtnGotoEnd", "BtnAutoCut",
    "BtnSave", "BtnHelp", "BtnLanguage", "BtnSysMinSize", "BtnSysMaxSize", "BtnSysRestore",
    "BtnSysClose",
};

// A rich-text tool tip is rendered to plain text, so tags are not read aloud. Plain text is
// returned untouched.
QString PlainText(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  QTextDocument document;
  document.setHtml(text);
  return document.toPlainText();
}

// Copies a glyph button's tool tip into its accessible name when the tip changes.
class TToolTipName final : public QObject {
 public:
  using QObject::QObject;

  static void Copy(QAbstractButton& button) {
    button.setAccessibleName(PlainText(button.toolTip()));
  }

 protected:
  // Only tool tip changes are handled. The base result lets every event pass on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ToolTipChange)
      if (auto* button = qobject_cast<QAbstractButton*>(watched)) Copy(*button);
    return QObject::eventFilter(watched, event);
  }
};

void DescribeRow(QTreeWidgetItem& item) {
  for (int column = 0; column < item.columnCount(); ++column) {
    const QString description = PlainText(item.toolTip(column));
    // Writing only on a difference matters: setData raises dataChanged, which reaches this
    // function again, and the comparison ends that loop.
    if (item.data(column, Qt::AccessibleDescriptionRole).toString() != description)
      item.setData(column, Qt::AccessibleDescriptionRole, description);
  }
}

}  // namespace

// Empty text counts as glyph text, since the loop never runs. "▶" and "?" give true, while "Add"
// or "1" give false.
bool IsGlyphText(const QString& text) {
  for (const QChar c : text)
    if (c.isLetterOrNumber()) return false;
  return true;
}

void NameMainWindowControls(QWidget& window) {
  for (const auto& pair : CaptionPairs) {
    auto* label = window.findChild<QLabel*>(QLatin1String(pair[0]));
    auto* field = window.findChild<QWidget*>(QLatin1String(pair[1]));
    // The buddy is set only when both controls exist.
    if (label && field) label->setBuddy(field);
  }
  for (const TOwnName& own : OwnNames)
    if (auto* control = window.findChild<QWidget*>(QLatin1String(own.Control)))
      control->setAccessibleName(QString::fromUtf8(own.Name));
  NameGlyphButtons(window);
  if (auto* list = window.findChild<QTreeWidget*>(QStringLiteral("ListViewFiles")))
    DescribeRowsFromToolTips(*list);
}

void NameGlyphButtons(QWidget& root) {
  // Parented to the root, the filter object is deleted with it.
  auto* copier = new TToolTipName(&root);
  for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
    // Buttons with a word, or with no tool tip yet, keep their own name and get no filter.
    if (!IsGlyphText(button->text()) || button->toolTip().isEmpty()) continue;
    TToolTipName::Copy(*button);
    button->installEventFilter(copier);
  }
}

void DescribeRowsFromToolTips(QTreeWidget& list) {
  QAbstractItemModel* model = list.model();
  const auto describe = [&list](const QModelIndex& first, const QModelIndex& last) {
    for (int row = first.row(); row <= last.row(); ++row)
      if (QTreeWidgetItem* item = list.topLevelItem(row)) DescribeRow(*item);
  };
  QObject::connect(model, &QAbstractItemModel::dataChanged, &list,
                   [describe](const QModelIndex& first, const QModelIndex& last) {
                     // Child rows are ignored, since describe looks rows up among top-level items
                     // only.
                     if (!first.parent().isValid()) describe(first, last);
                   });
  QObject::connect(model, &QAbstractItemModel::rowsInserted, &list,
                   [model, describe](const QModelIndex& parent, int first, int last) {
                     // Row numbers are turned into column-0 indices so the same range walk serves
                     // both signals. Tool tips set after insertion arrive through dataChanged.
                     if (!parent.isValid()) describe(model->index(first, 0), model->index(last, 0));
                   });
}

void SetMainWindowTabOrder(QWidget& window) {
  QWidget* previous = nullptr;
  for (const char* name : TabOrder) {
    auto* control = window.findChild<QWidget*>(QLatin1String(name));
    if (!control) continue;
    // A missing control leaves previous unchanged, so the chain bridges the gap. For example,
    // without BtnClear, BtnAdd leads straight to ListViewFiles.
    if (previous) QWidget::setTabOrder(previous, control);
    previous = control;
  }
}

}  // namespace vc

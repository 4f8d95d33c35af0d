// The output panel's controls and their places: what a designer's form
// would hold. How they show and hold a task's settings is output_panel.cpp.
#include "tasks/output_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include "core/format_profiles.h"
#include "core/message_texts.h"
#include "core/quality_mode.h"
#include "tasks/parallel_choice.h"
#include "widgets/named_widget.h"

namespace vc {

namespace {

// Makes a caption label owned by parent and named for lookup, always 24 high. The default width of
// 78 fits the captions at x=10 on the video pages, whose controls start at x=92. Callers that only
// place the caption ignore the return value, since the parent owns the label.
QLabel* Caption(QWidget* parent, const char* name, const QString& text, int x, int y,
                int width = 78) {
  auto* label = Named(new QLabel(text, parent), name);
  label->setGeometry(x, y, width, 24);
  return label;
}

// A combo box 24 high that shows 14 entries before it scrolls; a caller can raise that number
// afterwards, as the format box does.
QComboBox* Combo(QWidget* parent, const char* name, int x, int y, int width) {
  auto* box = Named(new QComboBox(parent), name);
  box->setGeometry(x, y, width, 24);
  box->setMaxVisibleItems(14);
  return box;
}

}  // namespace

// Lays out the heading row, then the format and folder rows, then the video tabs, the audio panel
// and the cut panel. WireEdits comes last, after every Build step, so each control made above
// already exists when it runs.
TOutputPanel::TOutputPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("PanelOutput"));
  setFrameShape(QFrame::NoFrame);

  LabelOutput = Named(new QLabel(tr("Output"), this), "LabelOutput");
  LabelOutput->setProperty("role", QStringLiteral("heading"));
  LabelOutput->setGeometry(4, 4, 88, 24);
  Parallel = new TParallelChoice(this);
  // The parallel choice is 56+2+68 = 126 wide, so from x=92 it ends at 218, where the help button
  // begins. The Convert button then ends at 254+108 = 362, the width every panel below uses.
  Parallel->move(92, 2);
  BtnHelp = Named(new QToolButton(this), "BtnHelp");
  BtnHelp->setText(QStringLiteral("?"));
  BtnHelp->setToolTip(tr("Help"));
  BtnHelp->setGeometry(218, 2, 30, 28);
  BtnSave = Named(new QPushButton(tr("Convert"), this), "BtnSave");
  BtnSave->setProperty("role", QStringLiteral("primary"));
  BtnSave->setGeometry(254, 2, 108, 28);

  LabelFormat = Caption(this, "LabelFormat", tr("Format:"), 4, 36, 64);
  ComboBoxFormat = Combo(this, "ComboBoxFormat", 70, 36, 292);
  // Raised above the 14 that Combo set; the later call wins.
  ComboBoxFormat->setMaxVisibleItems(19);
  LabelPath = Caption(this, "LabelPath", tr("Folder:"), 4, 66, 64);
  EditPath = Named(new QLineEdit(QDir::homePath(), this), "EditPath");
  EditPath->setGeometry(70, 66, 260, 24);
  BtnPath = Named(new QToolButton(this), "BtnPath");
  BtnPath->setText(QStringLiteral("\u2026"));
  BtnPath->setToolTip(tr("Choose the output folder"));
  BtnPath->setGeometry(334, 66, 28, 24);
  // The stored settings start from the same home folder the field shows, so the two agree before
  // the person edits anything.
  FSettings.OutputFolder = EditPath->text();

  BuildVideoTabs();
  BuildAudioPanel();
  BuildCutPanel();
  WireEdits();
}

void TOutputPanel::BuildVideoTabs() {
  PanelVideo = Named(new QFrame(this), "PanelVideo");
  // Starts at y=98, eight pixels under the folder row (66+24), and is 244 high, so it ends at 342.
  PanelVideo->setGeometry(0, 98, 362, 244);
  PageControlVideo = Named(new QTabWidget(PanelVideo), "PageControlVideo");
  PageControlVideo->setGeometry(0, 0, 362, 244);

  // Each page is created without a parent, and addTab makes the tab widget its owner.
  TabSheetNormal = Named(new QWidget, "TabSheetNormal");
  PageControlVideo->addTab(TabSheetNormal, tr("Normal"));
  QWidget* page = TabSheetNormal;
  Caption(page, "LabelEncoder", tr("Encoder:"), 10, 8);
  ComboBoxEncoder = Combo(page, "ComboBoxEncoder", 92, 8, 250);
  Caption(page, "LabelFrameSize", tr("Frame Size:"), 10, 38);
  ComboBoxFrameSize = Combo(page, "ComboBoxFrameSize", 92, 38, 250);
  RadioGroupSize = Named(new QGroupBox(tr("Resize"), page), "RadioGroupSize");
  RadioGroupSize->setGeometry(8, 66, 334, 46);
  // The radios get ids equal to their index in ResizeModeItems, so a checked id maps straight back
  // to that list.
  RadioGroupSizeButtons = new QButtonGroup(RadioGroupSize);
  const QStringList modes = ResizeModeItems();
  for (int i = 0; i < modes.size(); ++i) {
    auto* radio = new QRadioButton(modes[i], RadioGroupSize);
    radio->setObjectName(QStringLiteral("RadioGroupSize%1").arg(i));
    // The radios sit 108 apart from x=14, each 100 wide: a third one starts at 14+2*108 = 230 and
    // ends at 330, inside the 334-wide box.
    radio->setGeometry(14 + i * 108, 20, 100, 20);
    RadioGroupSizeButtons->addButton(radio, i);
  }
  // Called only after the loop, once the radios with ids from 0 up are in the group.
  SetResizeIndex(0);
  Caption(page, "LabelVideoBitRate", tr("Bit Rate:"), 10, 120);
  ComboBoxVideoBitRate = Combo(page, "ComboBoxVideoBitRate", 92, 120, 190);
  Caption(page, "LabelKbps", tr("kbps"), 290, 120, 50);
  Caption(page, "LabelFrameRate", tr("Frame Rate:"), 10, 150);
  ComboBoxFrameRate = Combo(page, "ComboBoxFrameRate", 92, 150, 190);
  Caption(page, "LabelFps", tr("fps"), 290, 150, 50);
  Caption(page, "LabelAspectRatio", tr("Aspect:"), 10, 180);
  ComboBoxAspectRatio = Combo(page, "ComboBoxAspectRatio", 92, 180, 190);

  TabSheetWaterMark = Named(new QWidget, "TabSheetWaterMark");
  PageControlVideo->addTab(TabSheetWaterMark, tr("Water Mark"));
  page = TabSheetWaterMark;
  CheckBoxWatermark = Named(new QCheckBox(tr("Add a water mark picture"), page), "CheckBoxWatermark");
  CheckBoxWatermark->setGeometry(10, 8, 330, 22);
  Caption(page, "LabelWatermarkFile", tr("Picture:"), 10, 38);
  EditPathWatermark = Named(new QLineEdit(page), "EditPathWatermark");
  EditPathWatermark->setGeometry(92, 38, 218, 24);
  BtnPathWatermark = Named(new QToolButton(page), "BtnPathWatermark");
  BtnPathWatermark->setText(QStringLiteral("\u2026"));
  BtnPathWatermark->setToolTip(tr("Choose the water mark picture"));
  BtnPathWatermark->setGeometry(314, 38, 28, 24);
  Caption(page, "LabelPostion", tr("Position:"), 10, 70);
  ComboBoxPostion = Combo(page, "ComboBoxPostion", 92, 70, 250);
  ComboBoxPostion->addItems(WatermarkPositionItems());
  Caption(page, "LabelMarginX", tr("Margin X:"), 10, 102);
  SpinEditX = Named(new QSpinBox(page), "SpinEditX");
  SpinEditX->setGeometry(92, 102, 80, 24);
  Caption(page, "LabelMarginY", tr("Margin Y:"), 184, 102, 70);
  SpinEditY = Named(new QSpinBox(page), "SpinEditY");
  SpinEditY->setGeometry(262, 102, 80, 24);
  // Both margins take 0 to 1000, in steps of 10.
  for (QSpinBox* spin : {SpinEditX, SpinEditY}) {
    spin->setRange(0, 1000);
    spin->setSingleStep(10);
  }
  Caption(page, "LabelSizeScale", tr("Scale:"), 10, 134);
  SpinSizeScale = Named(new QDoubleSpinBox(page), "SpinSizeScale");
  SpinSizeScale->setGeometry(92, 134, 80, 24);
  // The scale runs from 0.1 to 10.0 in tenths and starts at 1.0. UpdateWatermarkControls below
  // runs only after every watermark control exists.
  SpinSizeScale->setRange(0.1, 10.0);
  SpinSizeScale->setDecimals(1);
  SpinSizeScale->setSingleStep(0.1);
  SpinSizeScale->setValue(1.0);
  UpdateWatermarkControls();

  TabSheetEdit = Named(new QWidget, "TabSheetEdit");
  PageControlVideo->addTab(TabSheetEdit, tr("Edit"));
  page = TabSheetEdit;
  Caption(page, "LabelRotate", tr("Rotate:"), 10, 8);
  ComboBoxRotate = Combo(page, "ComboBoxRotate", 92, 8, 150);
  ComboBoxRotate->addItems(RotateItems());
  Caption(page, "LabelFlip", tr("Flip:"), 10, 38);
  ComboBoxFlip = Combo(page, "ComboBoxFlip", 92, 38, 150);
  ComboBoxFlip->addItems(FlipItems());
  // The Normal page is full; the quality choice sits under the picture edits.
  auto* qualityCaption = Caption(page, "LabelQuality", tr("Quality:"), 10, 68);
  ComboBoxQuality = Combo(page, "ComboBoxQuality", 92, 68, 150);
  // The buddy link lets the caption name the box for screen readers and passes its mnemonic on to
  // the box.
  qualityCaption->setBuddy(ComboBoxQuality);
  // Auto goes in first, so index 0 means Auto and every entry of QualityItems sits one place
  // later: its item k is at index k+1.
  ComboBoxQuality->addItem(Messages().MS_Auto);
  ComboBoxQuality->addItems(QualityItems());

  TabSheetTracks = Named(new QWidget, "TabSheetTracks");
  // The Tracks page is added empty here.
  PageControlVideo->addTab(TabSheetTracks, tr("Tracks"));
}

void TOutputPanel::BuildAudioPanel() {
  PanelAudio = Named(new QFrame(this), "PanelAudio");
  // The audio panel's top comes from AudioPanelTop. Inside it, rows at y=24 and y=52 each hold two
  // caption-and-box pairs, the second pair starting at x=186.
  PanelAudio->setGeometry(0, AudioPanelTop, 362, 80);
  auto* heading = Caption(PanelAudio, "LabelAudio", tr("Audio"), 8, 2, 120);
  heading->setProperty("role", QStringLiteral("subheading"));
  Caption(PanelAudio, "LabelAudioEncoder", tr("Encoder:"), 8, 24, 64);
  ComboBoxAudioEncoder = Combo(PanelAudio, "ComboBoxAudioEncoder", 72, 24, 104);
  Caption(PanelAudio, "LabelAudioBitRate", tr("Bit Rate:"), 186, 24, 64);
  ComboBoxAudioBitRate = Combo(PanelAudio, "ComboBoxAudioBitRate", 250, 24, 104);
  Caption(PanelAudio, "LabelAudioSR", tr("Sample:"), 8, 52, 64);
  ComboBoxAudioSR = Combo(PanelAudio, "ComboBoxAudioSR", 72, 52, 104);
  Caption(PanelAudio, "LabelAudioChannel", tr("Channels:"), 186, 52, 64);
  ComboBoxAudioChannel = Combo(PanelAudio, "ComboBoxAudioChannel", 250, 52, 104);
}

void TOutputPanel::BuildCutPanel() {
  PanelCut = Named(new QFrame(this), "PanelCut");
  // The cut panel sits at y=430 and is 50 high; its check box and every clip button are disabled
  // when created.
  PanelCut->setGeometry(0, 430, 362, 50);
  CheckBoxCut = Named(new QCheckBox(PanelCut), "CheckBoxCut");
  CheckBoxCut->setGeometry(8, 2, 20, 22);
  CheckBoxCut->setEnabled(false);
  LabelCutClip = Caption(PanelCut, "LabelCutClip", tr("Cut clip"), 30, 1, 70);
  LabelStart = Caption(PanelCut, "LabelStart", Messages().MS_NotAvailable, 104, 1, 124);
  LabelEnd = Caption(PanelCut, "LabelEnd", Messages().MS_NotAvailable, 232, 1, 124);
  // Each entry holds the address of the member to fill, so the loop below stores every new button
  // in its own field.
  const struct {
    QPushButton** button;
    const char* name;
    QString text;
    QString hint;
  } buttons[] = {
      {&BtnSetStart, "BtnSetStart", tr("Start"), tr("Set the clip start to the shown picture")},
      {&BtnSetEnd, "BtnSetEnd", tr("End"), tr("Set the clip end to the shown picture")},
      {&BtnGotoStart, "BtnGotoStart", tr("\u21E4"), tr("Go to the clip start")},
      {&BtnGotoEnd, "BtnGotoEnd", tr("\u21E5"), tr("Go to the clip end")},
      {&BtnAutoCut, "BtnAutoCut", tr("Auto Cut"), tr("Cut seconds off the head and the tail")},
  };
  // The widths line up with the buttons table by index, and the loop runs exactly five times for
  // both. With a 6-pixel gap, x runs 8, 78, 148, 194, 240, so Auto Cut ends at 240+90 = 330.
  const int widths[] = {64, 64, 40, 40, 90};
  int x = 8;
  for (int i = 0; i < 5; ++i) {
    auto* button = Named(new QPushButton(buttons[i].text, PanelCut), buttons[i].name);
    button->setToolTip(buttons[i].hint);
    button->setGeometry(x, 23, widths[i], 24);
    button->setEnabled(false);
    *buttons[i].button = button;
    x += widths[i] + 6;
  }
}

}  // namespace vc

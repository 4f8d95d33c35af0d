// Languages switched at run time, on fixture language files written here: the
// language menu, messages with their English fall-back, translating a window
// property by property, what a switch keeps, and the language remembered
// from one start to the next.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "answering_prompts.h"
#include "clip/frm_auto_cut.h"
#include "core/ini_file.h"
#include "core/message_texts.h"
#include "engine/encoder.h"
#include "i18n/language_fonts.h"
#include "i18n/language_menu.h"
#include "i18n/language_switch.h"
#include "i18n/message_loader.h"
#include "i18n/program_title.h"
#include "i18n/property_adapter.h"
#include "i18n/window_translation.h"
#include "widgets/named_widget.h"
#include "window_driver.h"

using namespace vc;

namespace {

// Truncates any earlier file and writes the text as UTF-8.
void WriteText(const QString& path, const QString& text) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
}

// An 18-wide strip of pictures: a red flag with a magenta corner, then a
// second, blue picture that must not become anyone's flag.
void WriteFlagStrip(const QString& path) {
  // Two 18x13 pictures side by side. The left one is red with a magenta top-left pixel, the right
  // one blue. The menu test expects a transparent corner, red at (17,12) and no blue.
  QImage strip(36, 13, QImage::Format_RGB32);
  strip.fill(QColor(200, 0, 0));
  strip.setPixelColor(0, 0, QColor(255, 0, 255));
  for (int y = 0; y < 13; ++y)
    for (int x = 18; x < 36; ++x) strip.setPixelColor(x, y, QColor(0, 0, 200));
  QVERIFY(strip.save(path, "BMP"));
}

// A plain 18x13 flag of one colour.
void WriteFlag(const QString& path, const QColor& colour) {
  QImage flag(18, 13, QImage::Format_RGB32);
  flag.fill(colour);
  QVERIFY(flag.save(path, "BMP"));
}

// A section per window. Items and Columns values are lists split at "||". Position item 5 is
// "Right - Centre" and flip item 1 is "vertical"; the switch test selects those indexes.
const char* const EnglishFile = R"([Messages]
MS_Auto=Auto
MS_Preview=Preview
MS_Ready=Ready

[FrmDUzizudiri]
LabelSource.Caption=Source
BtnAdd.Caption=Add
PM_OutputVideo.Caption=Output Video
PM_SourceVideo.Caption=Source Video
ComboBoxPostion.Items=Left - Top||Centre - Top||Right - Top||Left - Centre||Centre||Right - Centre||Left - Bottom||Centre - Bottom||Right - Bottom
ComboBoxFlip.Items=None||vertical||Horizontal
RadioGroupSize.Items=Stretch||Cut||Fit
ListViewFiles.Columns=Video File||Output Format||Total Time||Clip Time||Progress

[FrmPress]
LabelCaption.Caption=Converting...

[FrmAutoCut]
BtnCancel.Caption=Cancel
)";

// Only a few messages: the rest must come back as the English defaults.
const char* const GermanFile = R"([Messages]
MS_Auto=Automatisch
MS_Preview=Vorschau
MS_Ready=Bereit
MS_Error=Fehler

[FrmDUzizudiri]
LabelSource.Caption=Quelle
BtnAdd.Caption=Hinzufügen
PM_OutputVideo.Caption=Ausgabevideo
PM_SourceVideo.Caption=Quellvideo
ComboBoxPostion.Items=Links oben||Mitte oben||Rechts oben||Links Mitte||Mitte||Rechts Mitte||Links unten||Mitte unten||Rechts unten
ComboBoxFlip.Items=Keine||Vertikal||Horizontal
RadioGroupSize.Items=Strecken||Schneiden||Einpassen
ListViewFiles.Columns=Videodatei||Ausgabeformat||Gesamtzeit||Clipzeit||Fortschritt

[FrmPress]
LabelCaption.Caption=Umwandlung läuft...

[FrmAutoCut]
BtnCancel.Caption=Abbrechen
)";

// Only a handful of texts, so the other messages and captions take their English defaults.
const char* const ChineseFile = R"([Messages]
MS_Auto=自动
MS_Preview=预览

[FrmDUzizudiri]
LabelSource.Caption=源文件

[FrmPress]
LabelCaption.Caption=正在转换...

[FrmAutoCut]
BtnCancel.Caption=取消
)";

// A small window with one control of each kind the language files address.
struct TFixtureWindow {
  // Every control below is created as a child of Window and is deleted with it. Page is handed to
  // the tab widget by addTab.
  QWidget Window;
  QLabel* Label;
  QLabel* Second;
  QPushButton* Button;
  QCheckBox* Check;
  QGroupBox* Group;
  QComboBox* Combo;
  QTreeWidget* Tree;
  QLineEdit* Edit;
  QListWidget* List;
  QTabWidget* Tabs;
  QWidget* Page;
  QAction* Action;

  // The window is named "TFrmFixture", and the tests address its texts under the section
  // [FrmFixture].
  TFixtureWindow() {
    Window.setObjectName(QStringLiteral("TFrmFixture"));
    Label = Named(new QLabel(QStringLiteral("label"), &Window), "LabelOne");
    // A known geometry lets a test see that Left and Width change only x and width.
    Label->setGeometry(1, 2, 30, 10);
    Second = Named(new QLabel(QStringLiteral("second"), &Window), "LabelTwo");
    Button = Named(new QPushButton(QStringLiteral("button"), &Window), "BtnGo");
    Check = Named(new QCheckBox(QStringLiteral("check"), &Window), "CheckBoxThing");
    Group = Named(new QGroupBox(QStringLiteral("group"), &Window), "RadioGroupMode");
    // Three unnamed radios; a four-item list must still leave exactly three.
    for (int i = 0; i < 3; ++i) new QRadioButton(QStringLiteral("r%1").arg(i), Group);
    Combo = Named(new QComboBox(&Window), "ComboBoxChoice");
    Combo->addItems({"x", "y", "z"});
    // Index 1 is selected so that the tests can check it survives its items being replaced.
    Combo->setCurrentIndex(1);
    Tree = Named(new QTreeWidget(&Window), "ListViewRows");
    // Three columns; a four-caption list must still leave three.
    Tree->setHeaderLabels({"c1", "c2", "c3"});
    Edit = Named(new QLineEdit(&Window), "EditName");
    List = Named(new QListWidget(&Window), "ListBoxNames");
    Tabs = Named(new QTabWidget(&Window), "PageControlMain");
    Page = Named(new QWidget, "TabSheetFirst");
    Tabs->addTab(Page, QStringLiteral("first"));
    Action = Named(new QAction(QStringLiteral("action"), &Window), "PM_Thing");
  }
};

// The family the font system picks for a font, not the one asked for.
bool IsCjk(const QFont& font) { return QFontInfo(font).family().contains("CJK"); }

// The box's item texts in order; an empty box gives an empty list.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// The header text of each column, in order.
QStringList Columns(const QTreeWidget* tree) {
  QStringList captions;
  for (int i = 0; i < tree->columnCount(); ++i) captions << tree->headerItem()->text(i);
  return captions;
}

}  // namespace

// Writes fixture language files into a fresh temporary home and checks loading, the menu,
// switching and remembering languages against them.
class LanguageSwitchTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> FHome;
  // Answers the prompts of progress windows opened without a main window.
  TAnsweringPrompts FPrompts;

  // Ends in a slash, because file names are appended to it directly.
  QString Languages() const { return FHome->filePath(QStringLiteral("Languages/")); }
  QString OptionsFile() const { return FHome->filePath(QStringLiteral("Options.ini")); }
  // The window over the fixture's language files; libraries empty: none loaded.
  std::unique_ptr<TWindowDriver> Window(const QString& libraries = QString()) const {
    // Starts a window whose home and languages folder are this test's temporary ones. Start is
    // called before the window is returned, so a saved language is already applied.
    TWindowOptions options;
    options.TestPlaces = false;
    options.Home = FHome->path();
    options.LanguagesFolder = Languages();
    options.LibraryFolder = libraries;
    auto window = std::make_unique<TWindowDriver>(options);
    window->Start();
    return window;
  }

  // The caller gives the index text. All three .isl files are always written, but only German gets
  // a flag, so English and Chinese have none unless a test writes one.
  void WriteLanguages(const QString& index) {
    QDir().mkpath(Languages());
    WriteText(Languages() + "Lug.idx", index);
    WriteText(Languages() + "English.isl", QString::fromUtf8(EnglishFile));
    WriteText(Languages() + "German.isl", QString::fromUtf8(GermanFile));
    WriteText(Languages() + "Chinese.isl", QString::fromUtf8(ChineseFile));
    WriteFlag(Languages() + "German.bmp", QColor(0, 160, 0));
  }

  // Each language item is an action named "PM_" plus the language, inside the menu
  // PopupMenuLanguage.
  static QAction* MenuItem(const std::unique_ptr<TWindowDriver>& window, const QString& name) {
    return window->Find<QMenu>(QStringLiteral("PopupMenuLanguage"))->findChild<QAction*>("PM_" + name);
  }

 private slots:
  void init() {
    // A fresh home for each test, so no files or saved language carry over.
    FHome = std::make_unique<QTemporaryDir>();
    QVERIFY(FHome->isValid());
    // Messages() is shared by all tests, so it is reset to English before each one.
    Messages() = TMessageTexts::EnglishDefaults();
  }

  void itemListsSplitAtDoubleBars_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("items");
    // Rows: an empty item at the end is dropped, but one between two items is kept. A single bar
    // does not split. An empty value gives no items.
    QTest::newRow("trailing empty dropped") << "a||b||" << QStringList{"a", "b"};
    QTest::newRow("middle empty kept") << "a||||b" << QStringList{"a", "", "b"};
    QTest::newRow("one item") << "a" << QStringList{"a"};
    QTest::newRow("nothing") << "" << QStringList{};
    QTest::newRow("single bars stay") << "a|b||c" << QStringList{"a|b", "c"};
  }
  void itemListsSplitAtDoubleBars() {
    QFETCH(QString, value);
    QFETCH(QStringList, items);
    // The same value must split alike when given directly and when set through a combo box by
    // TranslateForm.
    QCOMPARE(SplitItemList(value), items);
    // And the same through a combo box of a translated window.
    TFixtureWindow fixture;
    const QString file = FHome->filePath("t.isl");
    WriteText(file, "[FrmFixture]\nComboBoxChoice.Items=" + value + "\n");
    TranslateForm(fixture.Window, file);
    QCOMPARE(Items(fixture.Combo), items);
  }

  // Every kind of property on its control; spaces around names and values
  // do not matter; a key without a dot is the window's own; unknown
  // components and properties are passed over.
  void translateFormSetsEachKind() {
    TFixtureWindow fixture;
    const QString file = FHome->filePath("t.isl");
    // Spaces around keys and values, a quoted value, a dot-less key for the window itself, and
    // entries for an unknown control or property.
    WriteText(file, QString::fromUtf8(R"([FrmFixture]
Caption = Fenster
 LabelOne . Caption =  Beschriftung
LabelOne.Hint=Tipp
LabelOne.Left=40
LabelOne.Width=77
NoSuchControl.Caption=ignored
BtnGo.NoSuchProperty=ignored
BtnGo.Caption="Los"
CheckBoxThing.Caption=Häkchen
RadioGroupMode.Caption=Modus
RadioGroupMode.Items=eins||zwei||drei||vier
ComboBoxChoice.Items=ä||ö||ü
ListViewRows.Columns=Spalte 1||Spalte 2||Spalte 3||Spalte 4
EditName.Text=Name
ListBoxNames.Items=n1||n2
TabSheetFirst.Caption=Erste
PM_Thing.Caption=Aktion
PM_Thing.Hint=Aktionstipp
LabelTwo.Font.Size=14
)"));
    TranslateForm(fixture.Window, file);
    QCOMPARE(fixture.Window.windowTitle(), QString("Fenster"));
    QCOMPARE(fixture.Label->text(), QString("Beschriftung"));
    QCOMPARE(fixture.Label->toolTip(), QString("Tipp"));
    // Left and Width moved only x and width; the top 2 and height 10 stay as the fixture set them.
    QCOMPARE(fixture.Label->geometry(), QRect(40, 2, 77, 10));
    QCOMPARE(fixture.Button->text(), QString("Los"));  // quotes go, as the INI reader reads
    QCOMPARE(fixture.Check->text(), QString::fromUtf8("Häkchen"));
    QCOMPARE(fixture.Group->title(), QString("Modus"));
    const QList<QRadioButton*> radios = fixture.Group->findChildren<QRadioButton*>();
    // Four items were given to three radios. The radios stay three, so "vier" goes unused.
    QCOMPARE(radios.size(), 3);
    QCOMPARE(radios[0]->text(), QString("eins"));
    QCOMPARE(radios[2]->text(), QString("drei"));
    QCOMPARE(Items(fixture.Combo), QString::fromUtf8("ä ö ü").split(' '));
    // Replacing the items keeps the index selected before.
    QCOMPARE(fixture.Combo->currentIndex(), 1);
    // Four captions were given to three columns, and only three are set.
    QCOMPARE(Columns(fixture.Tree), QStringList({"Spalte 1", "Spalte 2", "Spalte 3"}));
    QCOMPARE(fixture.Edit->text(), QString("Name"));
    QCOMPARE(fixture.List->count(), 2);
    QCOMPARE(fixture.Tabs->tabText(0), QString("Erste"));
    QCOMPARE(fixture.Action->text(), QString("Aktion"));
    QCOMPARE(fixture.Action->toolTip(), QString("Aktionstipp"));
    QCOMPARE(fixture.Second->font().pointSize(), 14);
  }

  // A line the window cannot take ends its translation: the lines before it
  // stay, the lines after it are not applied; other windows are not hurt.
  void badLineEndsThatWindowsTranslation_data() {
    QTest::addColumn<QString>("badLine");
    // Each row is a value the property cannot take: text for a number, a number with a unit, a
    // negative width and a zero font size.
    QTest::newRow("not a number") << "LabelOne.Left=abc";
    QTest::newRow("number with junk") << "LabelOne.Top=12px";
    QTest::newRow("negative width") << "LabelOne.Width=-5";
    QTest::newRow("size zero") << "LabelOne.Font.Size=0";
  }
  void badLineEndsThatWindowsTranslation() {
    QFETCH(QString, badLine);
    TFixtureWindow fixture;
    QWidget other;
    other.setObjectName("FrmOther");
    auto* otherLabel = Named(new QLabel("old", &other), "LabelOne");
    const QString file = FHome->filePath("t.isl");
    // A good line, the bad line, a later line, then a section for another window in the same file.
    WriteText(file, "[FrmFixture]\nLabelOne.Caption=before\n" + badLine +
                        "\nLabelTwo.Caption=after\n[FrmOther]\nLabelOne.Caption=other\n");
    // Kept to prove that a bad Left, Top or Width line moved nothing.
    const QRect geometry = fixture.Label->geometry();
    TranslateForm(fixture.Window, file);
    TranslateForm(other, file);
    QCOMPARE(fixture.Label->text(), QString("before"));
    QCOMPARE(fixture.Label->geometry(), geometry);
    // The line after the bad one is not applied, so the second label keeps its design-time text.
    QCOMPARE(fixture.Second->text(), QString("second"));
    QCOMPARE(otherLabel->text(), QString("other"));
  }

  void missingMessagesFallBackToEnglish() {
    QDir().mkpath(Languages());
    WriteText(Languages() + "German.isl", QString::fromUtf8(GermanFile));
    // A value left from an earlier language must be replaced by the English default, not kept.
    Messages().MS_InfoWait = "left over from another language";
    LoadMessages(Languages() + "German.isl");
    const TMessageTexts english = TMessageTexts::EnglishDefaults();
    QCOMPARE(Messages().MS_Auto, QString("Automatisch"));
    QCOMPARE(Messages().MS_Error, QString("Fehler"));
    QCOMPARE(Messages().MS_InfoWait, english.MS_InfoWait);
    QCOMPARE(Messages().MS_InfoConfirm, english.MS_InfoConfirm);
    // Even a missing file resets every message to English.
    LoadMessages(Languages() + "Gone.isl");  // no file: every text English
    QCOMPARE(Messages().MS_Auto, english.MS_Auto);
  }

  // Index lines are trimmed; blank lines and names without a ".isl" are
  // left out; the tags count the offered items; flags are 18x13, magenta
  // transparent, white when missing, and only the first picture of a strip.
  void menuFromTheIndex() {
    // With this index the menu expects only English, German and Chinese. Blank lines, "Klingon"
    // without a file, the path-like name and "1German" are left out, although 1German.isl is
    // written. The name with "\r" and the one with a tab are kept.
    WriteLanguages(" English \n\n   \nKlingon\n../Languages/German\n1German\nGerman\r\n\tChinese\n");
    WriteText(Languages() + "1German.isl", "[Messages]\n");
    // English gets the two-picture strip, and Chinese a flag file that is no picture.
    WriteFlagStrip(Languages() + "English.bmp");
    WriteText(Languages() + "Chinese.bmp", "not a picture");
    QMenu menu;
    int clicked = -1;
    const QList<QPixmap> flags = BuildLanguageMenu(
        menu, Languages(), [&](QAction* item) { clicked = item->property("tag").toInt(); });
    QStringList names, texts;
    for (QAction* item : menu.actions()) {
      names << item->objectName();
      texts << item->text();
      QVERIFY(item->isCheckable());
      // Each tag equals the item's place in the menu: 0, 1, 2.
      QCOMPARE(item->property("tag").toInt(), names.size() - 1);
      QVERIFY(!item->icon().isNull());
    }
    QCOMPARE(names, QStringList({"PM_English", "PM_German", "PM_Chinese"}));
    QCOMPARE(texts, QStringList({"English", "German", "Chinese"}));
    QCOMPARE(flags.size(), 3);
    const QImage english = flags[0].toImage();
    QCOMPARE(english.size(), QSize(18, 13));
    // The magenta corner becomes fully transparent, and the far corner is still red, so only the
    // strip's first 18 px were taken.
    QCOMPARE(qAlpha(english.pixel(0, 0)), 0);
    QCOMPARE(english.pixelColor(17, 12), QColor(200, 0, 0));
    QCOMPARE(flags[1].toImage().pixelColor(5, 5), QColor(0, 160, 0));
    // Chinese's unreadable flag is shown as white.
    QCOMPARE(flags[2].toImage().pixelColor(5, 5), QColor(Qt::white));
    // Triggering the second item passes it to the callback, and the tag read there is 1.
    menu.actions()[1]->trigger();
    QCOMPARE(clicked, 1);
  }

  void missingIndexGivesEmptyMenuAndNoLanguage() {
    WriteLanguages("English\nGerman\n");
    // With no index the saved German is not offered, so the window keeps its design-time texts and
    // the messages stay English.
    QFile::remove(Languages() + "Lug.idx");
    TIniFile(OptionsFile()).WriteString("LANGUAGE", "Default", "German");
    const auto window = Window();
    QVERIFY(window->Find<QMenu>("PopupMenuLanguage")->actions().isEmpty());
    QCOMPARE(window->Find<QLabel>("LabelSource")->text(), QString("Source"));  // design-time text
    QCOMPARE(Messages().MS_Auto, QString("Auto"));
  }

  // Chinese titles without the title word when the settings' date key says so.
  void chineseTitleWithoutWordUnderDateKey() {
    WriteLanguages("English\nChinese\n");
    // The date key holds the upper-case hex of a date string; a date far in the future turns the
    // title word off.
    QByteArray future = QByteArray("2999-12-31").toHex().toUpper();
    TIniFile(OptionsFile()).WriteString("ThisApp", "Daover", QString::fromLatin1(future));
    TIniFile(OptionsFile()).WriteString("LANGUAGE", "Default", "Chinese");
    const auto window = Window();
    QVERIFY(!window->TitlePrefixFlag());
    // The title strip is the Chinese name plus the version, and the window title is the name
    // alone.
    QCOMPARE(window->Find<QLabel>("LabelTitle")->text(), QString::fromUtf8("视频转换器 - ") + QLatin1String(ProgramVersion));
    QCOMPARE(window->Window().windowTitle(), QString::fromUtf8("视频转换器"));
  }

  // Start applies the saved language; English -> German -> English keeps the
  // choices whose lists the translation replaces; "Auto" follows.
  void switchKeepsSelectionsAndAutoFollows() {
    WriteLanguages("English\nGerman\n");
    const auto window = Window();
    QCOMPARE(window->CurrentLanguage(), QString("English"));
    QVERIFY(MenuItem(window, "English")->isChecked());
    QCOMPARE(window->Find<QLabel>("LabelTitle")->text(), TitleStripText("English", true));
    QVERIFY(window->Find<QLabel>("LabelTitle")->text().endsWith(QStringLiteral(" Video Converter - ") + QLatin1String(ProgramVersion)));
    QCOMPARE(window->Window().windowTitle(), ApplicationTitle("English", true));

    // Choices are made in English before switching. Events are processed after the format choice
    // and before the others.
    window->ChooseIndex("ComboBoxFormat", 3);
    QCoreApplication::processEvents();
    window->ChooseIndex("ComboBoxPostion", 5);
    window->ChooseRadio("RadioGroupSize", 2);
    window->ChooseIndex("ComboBoxFlip", 1);
    window->ChooseIndex("ComboBoxFrameSize", 2);
    const auto combo = [&window](const char* name) { return window->Find<QComboBox>(name); };
    // The format list does not appear in the language files, so its text must be the same after
    // each switch.
    const QString format = combo("ComboBoxFormat")->currentText();

    MenuItem(window, "German")->trigger();
    QCOMPARE(window->CurrentLanguage(), QString("German"));
    QVERIFY(MenuItem(window, "German")->isChecked());
    QVERIFY(!MenuItem(window, "English")->isChecked());
    QCOMPARE(window->Find<QLabel>("LabelSource")->text(), QString("Quelle"));
    // Index 5 of the position list, "Right - Centre", reads as German "Rechts Mitte".
    QCOMPARE(combo("ComboBoxPostion")->currentText(), QString("Rechts Mitte"));
    QCOMPARE(window->RadioIndex("RadioGroupSize"), 2);
    QCOMPARE(combo("ComboBoxFlip")->currentText(), QString("Vertikal"));
    QCOMPARE(combo("ComboBoxFormat")->currentText(), format);
    QCOMPARE(combo("ComboBoxFrameSize")->currentIndex(), 2);
    // Each of these boxes starts with the Auto item, which must follow the language's MS_Auto.
    for (const char* box : {"ComboBoxEncoder", "ComboBoxFrameSize", "ComboBoxVideoBitRate", "ComboBoxFrameRate",
                            "ComboBoxAspectRatio", "ComboBoxAudioEncoder", "ComboBoxAudioBitRate",
                            "ComboBoxAudioSR", "ComboBoxAudioChannel"})
      QCOMPARE(combo(box)->itemText(0), QString("Automatisch"));
    QCOMPARE(window->Find<QLabel>("LabelFile")->text(), QString("Bereit"));
    QCOMPARE(window->Find<QPushButton>("BtnPreview")->text(), QString("Vorschau - Ausgabevideo"));
    QCOMPARE(Columns(window->TaskList()).first(), QString("Videodatei"));
    // The German flag is shown.
    QCOMPARE(window->Find<QLabel>("ImageLanguage")->pixmap().toImage().pixelColor(4, 4), QColor(0, 160, 0));

    MenuItem(window, "English")->trigger();
    QCOMPARE(window->Find<QLabel>("LabelSource")->text(), QString("Source"));
    // Back in English, the indexes are unchanged and the texts are English again.
    QCOMPARE(combo("ComboBoxPostion")->currentIndex(), 5);
    QCOMPARE(combo("ComboBoxPostion")->currentText(), QString("Right - Centre"));
    QCOMPARE(window->RadioIndex("RadioGroupSize"), 2);
    QCOMPARE(combo("ComboBoxFlip")->currentIndex(), 1);
    QCOMPARE(combo("ComboBoxFormat")->currentText(), format);
    QCOMPARE(combo("ComboBoxEncoder")->itemText(0), QString("Auto"));
    QCOMPARE(combo("ComboBoxAudioChannel")->itemText(0), QString("Auto"));
  }

  // A click on the words or the flag pops the menu up just under the flag;
  // not while a batch has the interface locked.
  void languageMenuPopsUpUnderTheFlag() {
    WriteLanguages("English\nGerman\n");
    const auto window = Window();
    window->Window().move(0, 0);
    window->Show();
    auto* words = window->Find<QLabel>("LabelLanguage");
    auto* flag = window->Find<QLabel>("ImageLanguage");
    auto* menu = window->Find<QMenu>("PopupMenuLanguage");
    // While the interface is locked, a click on the words opens nothing.
    window->LockInterface();
    QTest::mouseClick(words, Qt::LeftButton);
    QVERIFY(!menu->isVisible());
    window->UnlockInterface();
    for (QLabel* target : {words, flag}) {
      QTest::mouseClick(target, Qt::LeftButton);
      QTRY_VERIFY(menu->isVisible());
      // The menu's top must lie one pixel below the flag's bottom edge, in screen coordinates.
      const QPoint under = flag->mapToGlobal(QPoint(-1, flag->height() + 1));
      QCOMPARE(menu->y(), under.y());
      menu->hide();
    }
  }

  // Choosing the language in use reads nothing: a file changed behind the
  // program's back shows no effect until another language was chosen.
  void choosingTheCurrentLanguageDoesNothing() {
    WriteLanguages("English\nGerman\n");
    const auto window = Window();
    // English.isl is changed after start and the label is set by hand. If the current language
    // were read again, the label would read "changed".
    WriteText(Languages() + "English.isl",
              "[Messages]\nMS_Auto=changed\n[FrmDUzizudiri]\nLabelSource.Caption=changed\n");
    window->Find<QLabel>("LabelSource")->setText("untouched");
    MenuItem(window, "English")->trigger();
    QCOMPARE(window->Find<QLabel>("LabelSource")->text(), QString("untouched"));
    QCOMPARE(Messages().MS_Auto, QString("Auto"));
    QVERIFY(MenuItem(window, "English")->isChecked());
  }

  // A language whose file went away after start is not applied, and the
  // menu keeps the language in use checked.
  void vanishedLanguageFileDoesNothing() {
    WriteLanguages("English\nGerman\n");
    const auto window = Window();
    // German stays in the menu, but its file is gone before it is chosen.
    QFile::remove(Languages() + "German.isl");
    MenuItem(window, "German")->trigger();
    QCOMPARE(window->CurrentLanguage(), QString("English"));
    QVERIFY(MenuItem(window, "English")->isChecked());
    QVERIFY(!MenuItem(window, "German")->isChecked());
  }

  void previewButtonKeepsSourceCaption() {
    WriteLanguages("English\nGerman\n");
    const auto window = Window();
    QPushButton* preview = window->Find<QPushButton>("BtnPreview");
    // The source preview is chosen first, so every switch must keep the Source Video caption in
    // the new language.
    window->Trigger("PM_SourceVideo");  // the source is shown
    QCOMPARE(preview->text(), QString("Preview - Source Video"));
    MenuItem(window, "German")->trigger();
    QCOMPARE(preview->text(), QString("Vorschau - Quellvideo"));
    MenuItem(window, "English")->trigger();
    QCOMPARE(preview->text(), QString("Preview - Source Video"));
  }

  // The status line is left alone while it names a shown source, and a
  // message in it takes the new language.
  void statusLineKeepsShownSourceName() {
    WriteLanguages("English\nGerman\n");
    const QString clip = FHome->filePath("clip.mp4");
    QProcess encode;
    // Encodes a one-second 160x120 test clip at 25 fps with the built command-line tool, waiting
    // up to 120 s and requiring exit code 0.
    encode.start(QDir(qEnvironmentVariable("VC_TEST_BIN_DIR")).filePath("cli/video-encode"),
                 {"-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v", "mpeg4", clip});
    QVERIFY(encode.waitForFinished(120000) && encode.exitCode() == 0);
    // The program's libraries are loaded so the clip can be probed.
    const auto window = Window(TWindowDriver::ProgramLibraries());
    auto* status = window->Find<QLabel>("LabelFile");
    MenuItem(window, "German")->trigger();
    // German's ready text, compared again after the last switch.
    const QString ready = status->text();
    QVERIFY(ready != QString("Ready"));
    window->AddFiles({clip});
    window->WaitForProbes();
    window->SelectRow(0);
    QTRY_COMPARE(status->text(), QString("clip.mp4"));
    MenuItem(window, "English")->trigger();
    // The switch leaves the shown file's name in place.
    QCOMPARE(status->text(), QString("clip.mp4"));
    window->Trigger("PM_Removeall");
    QTRY_COMPARE(window->TaskCount(), 0);
    // With the list emptied, the status line returns to the ready message in the language in use.
    QCOMPARE(status->text(), QString("Ready"));
    MenuItem(window, "German")->trigger();
    QCOMPARE(status->text(), ready);
  }

  // Chinese: the Chinese title, with the title word only under the prefix
  // flag, and a CJK font without bold on the main buttons.
  void chineseTitleAndFonts() {
    WriteLanguages("English\nChinese\n");
    const auto window = Window();
    MenuItem(window, "Chinese")->trigger();
    const QString chinese = QString::fromUtf8("视频转换器");
    // With no date key in the settings, the title word is turned on.
    QVERIFY(window->TitlePrefixFlag());  // no date key in the settings
    auto* title = window->Find<QLabel>("LabelTitle");
    auto* source = window->Find<QLabel>("LabelSource");
    auto* add = window->Find<QPushButton>("BtnAdd");
    auto* convert = window->Find<QPushButton>("BtnSave");
    QVERIFY(title->text().endsWith(chinese + " - " + QLatin1String(ProgramVersion)));
    // The strip is longer than the name and version alone, so the title word stands in front.
    QVERIFY(title->text().size() > (chinese + " - " + QLatin1String(ProgramVersion)).size());
    QCOMPARE(ApplicationTitle("Chinese", false), chinese);
    QCOMPARE(TitleStripText("Chinese", false), chinese + " - " + QLatin1String(ProgramVersion));
    QCOMPARE(source->text(), QString::fromUtf8("源文件"));
    for (const char* name : {"LabelSource", "BtnAdd", "LabelTitle", "ComboBoxFormat", "LabelLanguage"})
      QVERIFY2(IsCjk(window->Find<QWidget>(name)->font()), name);
    // The window is polished before the buttons, so the fonts the window's style gives them are in
    // place before bold is read.
    window->Window().ensurePolished();
    add->ensurePolished();
    QVERIFY(!add->font().bold());
    convert->ensurePolished();
    QVERIFY(!convert->font().bold());

    MenuItem(window, "English")->trigger();
    convert->ensurePolished();
    // Switching back to English brings bold back and drops the CJK font.
    QVERIFY(convert->font().bold());
    QVERIFY(!IsCjk(source->font()));
    QCOMPARE(title->text(), TitleStripText("English", true));
  }

  // The language chosen is written at close and applied at the next start.
  void languageRememberedAcrossStarts() {
    WriteLanguages("English\nGerman\n");
    {
      const auto window = Window();
      MenuItem(window, "German")->trigger();
      // The inner block ends the first window after Close, so the choice is already written when
      // the file is read below.
      window->Close();
    }
    QCOMPARE(TIniFile(OptionsFile()).ReadString("LANGUAGE", "Default", {}),
             QString("German"));
    // Messages are reset, so the German MS_Auto can only come from the second start.
    Messages() = TMessageTexts::EnglishDefaults();
    const auto again = Window();
    QCOMPARE(again->CurrentLanguage(), QString("German"));
    QVERIFY(MenuItem(again, "German")->isChecked());
    QCOMPARE(again->Find<QLabel>("LabelSource")->text(), QString("Quelle"));
    QCOMPARE(Messages().MS_Auto, QString("Automatisch"));
    QCOMPARE(again->Find<QLabel>("ImageLanguage")->pixmap().toImage().pixelColor(4, 4), QColor(0, 160, 0));
  }

  // A saved language the index no longer lists: the window keeps its own texts.
  void savedLanguageNotInMenuIsNotApplied() {
    WriteLanguages("English\n");
    TIniFile(OptionsFile()).WriteString("LANGUAGE", "Default", "German");
    const auto window = Window();
    QCOMPARE(window->Find<QLabel>("LabelSource")->text(), QString("Source"));
    // The saved name is still reported as the language in use, and no menu item is checked.
    QCOMPARE(window->CurrentLanguage(), QString("German"));
    QVERIFY(!MenuItem(window, "English")->isChecked());
  }

  // Convert in the window: the batch's progress window comes up in the
  // window's language.
  void batchProgressWindowInTheWindowsLanguage() {
    WriteLanguages("English\nGerman\n");
    const QString clip = FHome->filePath("clip.mp4");
    QProcess encode;
    encode.start(QDir(qEnvironmentVariable("VC_TEST_BIN_DIR")).filePath("cli/video-encode"),
                 {"-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-c:v",
                  "mpeg4", clip});
    QVERIFY(encode.waitForFinished(120000) && encode.exitCode() == 0);
    // German is saved before the window starts, so the batch runs in German from the beginning.
    TIniFile(OptionsFile()).WriteString("LANGUAGE", "Default", "German");
    const auto window = Window(TWindowDriver::ProgramLibraries());
    window->SetText("EditPath", FHome->path());
    window->Show();
    // The prompts answer the open dialog with the clip, then the test waits up to 60 s for its
    // probe.
    window->Prompts().FilesToOpen = {clip};
    window->Click("BtnAdd");
    QTRY_COMPARE_WITH_TIMEOUT(window->PendingProbes(), 0, 60000);
    QCOMPARE(window->TaskCount(), 1);
    window->Convert();
    QVERIFY(window->ProgressWindow());
    QCOMPARE(window->InProgress<QLabel>("LabelCaption")->text(), QString::fromUtf8("Umwandlung läuft..."));
    QTRY_VERIFY_WITH_TIMEOUT(!window->BatchWorking(), 120000);
    // Once the batch is done, the cancel button shows the close caption in the language in use.
    QTRY_COMPARE(window->InProgress<QPushButton>("BtnCancel")->text(), Messages().MS_Close);
    window->DiscardProgressWindow();
  }

  // The progress window and the auto-cut dialog come up in the language in
  // use, Chinese ones in the CJK font.
  void secondaryWindowsComeUpTranslated_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("cancel");
    // Rows: the language, the progress caption and the cancel caption that each language file
    // gives.
    QTest::newRow("German") << "German" << QString::fromUtf8("Umwandlung läuft...") << "Abbrechen";
    QTest::newRow("Chinese") << "Chinese" << QString::fromUtf8("正在转换...")
                             << QString::fromUtf8("取消");
  }
  void secondaryWindowsComeUpTranslated() {
    QFETCH(QString, language);
    QFETCH(QString, caption);
    QFETCH(QString, cancel);
    WriteLanguages("English\nGerman\nChinese\n");
    const bool chinese = language == "Chinese";
    QWidget owner;
    {
      // The unique pointer deletes the progress window at the end of the block, before the dialog
      // is built.
      const std::unique_ptr<QWidget> progress(
          TWindowDriver::OpenProgressWindow(&owner, FPrompts, language, Languages()));
      QVERIFY(progress);
      auto* label = TWindowDriver::FindIn<QLabel>(*progress, "LabelCaption");
      QCOMPARE(label->text(), caption);
      QCOMPARE(IsCjk(label->font()), chinese);
      QCOMPARE(IsCjk(TWindowDriver::FindIn<QPushButton>(*progress, "BtnCancel")->font()), chinese);
    }

    TFrmAutoCut dialog(&owner);
    TranslateWindow(dialog, Languages(), language);
    auto* dialogCancel = TWindowDriver::FindIn<QPushButton>(dialog, "BtnCancel");
    QCOMPARE(dialogCancel->text(), cancel);
    QCOMPARE(IsCjk(dialog.font()), chinese);
    QCOMPARE(IsCjk(dialogCancel->font()), chinese);
    // A Chinese dialog's font is 9 points.
    if (chinese) QCOMPARE(dialog.font().pointSize(), 9);
  }
};

QTEST_MAIN(LanguageSwitchTest)
#include "language_switch_test.moc"

// The language files beside the program against the windows they translate:
// every message key and every text a user sees in the main window, the
// progress window and the auto-cut dialog must have a line in every language,
// and a translation must not just repeat the English text. Failures list each
// missing or suspicious line, so the list is the to-do list of a translator.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "answering_prompts.h"
#include "clip/frm_auto_cut.h"
#include "core/format_profiles.h"
#include "core/ini_file.h"
#include "core/message_texts.h"
#include "i18n/window_translation.h"
#include "window_driver.h"

using namespace vc;

namespace {

using TTexts = QMap<QString, QString>;  // "Component.Property" -> text

const QString ItemSeparator = QStringLiteral("||");

// The message keys and their English defaults, as the program reads them.
QList<std::pair<QString, QString>> MessageDefaults() {
  const TMessageTexts m = TMessageTexts::EnglishDefaults();
  QList<std::pair<QString, QString>> keys;
  for (const TMessageKey& key : MessageKeys()) keys.append({QLatin1String(key.Key), m.*key.Text});
  return keys;
}

// The places a text is filled in: "%1" for QString::arg, "1%" in the older
// message texts.
QStringList Placeholders(const QString& text) {
  static const QRegularExpression mark(QStringLiteral("%\\d|\\d%"));
  QStringList found;
  for (auto it = mark.globalMatch(text); it.hasNext();) found << it.next().captured();
  found.sort();
  return found;
}

// Controls whose text the program writes at run time (from the message texts,
// the source or the progress), so no language file line could hold it.
QSet<QString> RuntimeTextControls(const QString& section) {
  if (section == QLatin1String("FrmDUzizudiri"))
    return {"LabelTitle",  // program title, built from the title word and version
            "LabelFile",   // "Ready" (MS_Ready) or the shown file's name
            "BtnPreview",  // MS_Preview + " - " + a preview menu item's caption
            "LabelPTS", "LabelVideoSize", "LabelStart", "LabelEnd"};
  if (section == QLatin1String("FrmPress"))
    return {"BtnPause",  // MS_Pause / MS_Resume
            "LabelPercent", "LabelOutPut", "LabelSpeed", "LabelTimeLeft"};
  return {};
}

bool HasLetters(const QString& text) {
  for (const QChar c : text)
    if (c.isLetter()) return true;
  return false;
}

// Names and numbers the profile tables put into the settings lists: format
// and codec names, sizes, rates. A list of only these is not translated.
QSet<QString> ProfileNames() {
  QSet<QString> names;
  const auto add = [&names](const QStringList& items) {
    for (const QString& item : items) names.insert(item);
  };
  add(FormatDisplayNames());
  add(AudioSampleRateItems());
  add(AspectRatioItems());
  add(VideoBitRateItems());
  add(RotateItems());
  for (int row = 0; row < FormatProfileCount; ++row) {
    const QString container = ProfileField(row, 0);
    const QString key = ProfileField(row, 1);
    add(VideoEncoderItems(container, key));
    add(AudioEncoderItems(container, key));
    add(FrameRateItems(container));
    add(FrameSizeItems(key));
    add(AudioBitRateItems(key));
  }
  return names;
}

// Every text a user can see in the window, under the key its language file
// line has (see the property names of the language files).
TTexts VisibleTexts(QWidget& window, const QString& section, const QSet<QString>& languageItems) {
  const QSet<QString> runtime = RuntimeTextControls(section);
  const QSet<QString> names = ProfileNames();
  const QString autoText = TMessageTexts::EnglishDefaults().MS_Auto;
  TTexts texts;
  const auto put = [&](const QString& key, const QString& text) {
    if (HasLetters(text)) texts.insert(key, text);
  };
  for (QObject* object : window.findChildren<QObject*>()) {
    const QString name = object->objectName();
    if (name.isEmpty() || runtime.contains(name)) continue;
    if (auto* action = qobject_cast<QAction*>(object)) {
      // The language menu's items are the language names themselves.
      if (!languageItems.contains(name)) put(name + ".Caption", action->text());
      continue;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) continue;
    put(name + ".Hint", widget->toolTip());
    // A spoken name of its own; buttons say their caption or tool tip.
    if (!qobject_cast<QAbstractButton*>(widget)) put(name + ".AccessibleName", widget->accessibleName());
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      put(name + ".Caption", group->title());
      QStringList items;
      for (QRadioButton* radio : group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        items << radio->text();
      if (!items.isEmpty()) put(name + ".Items", items.join(ItemSeparator));
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget);
               radio && qobject_cast<QGroupBox*>(radio->parentWidget())) {
      // Its text is one of the group's items.
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      put(name + ".Caption", button->text());
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      put(name + ".Caption", label->text());
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      QStringList items;
      bool words = false;
      for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
        if (!(i == 0 && items.last() == autoText) && !names.contains(items.last()) &&
            HasLetters(items.last()))
          words = true;
      }
      if (words) put(name + ".Items", items.join(ItemSeparator));
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
      QStringList columns;
      for (int i = 0; i < tree->columnCount(); ++i) columns << tree->headerItem()->text(i);
      put(name + ".Columns", columns.join(ItemSeparator));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
      for (int i = 0; i < tabs->count(); ++i)
        if (!tabs->widget(i)->objectName().isEmpty())
          put(tabs->widget(i)->objectName() + ".Caption", tabs->tabText(i));
    }
  }
  return texts;
}

// The keys of a section as written in the file, in order (comments skipped).
QStringList SectionKeys(const QString& fileName, const QString& section) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList keys;
  bool inside = false;
  for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      inside = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (inside && equals > 0) keys << line.left(equals).trimmed();
  }
  return keys;
}

QStringList LanguageNames(const QString& folder) {
  QFile index(folder + QStringLiteral("Lug.idx"));
  if (!index.open(QIODevice::ReadOnly)) return {};
  QStringList names;
  for (const QString& line : QString::fromUtf8(index.readAll()).split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) names << line.trimmed();
  return names;
}

// Texts a translation may share with English: names of things, numbers,
// units written the same way, and words that are spelled alike in that
// language (checked one by one, not a way around the check).
bool MayEqualEnglish(const QString& language, const QString& value) {
  static const QRegularExpression numbersAndSigns(QStringLiteral("^[^\\p{L}]*$"));
  if (numbersAndSigns.match(value).hasMatch()) return true;
  if (value == QLatin1String("OK")) return true;
  static const QMap<QString, QSet<QString>> sameWord = {
      {"German", {"Pause", "Video", "Audio", "Format:", "%1 s"}},
      {"French", {"Pause", "Information", "Audio", "Images", "%1 s"}},
      {"Spanish", {"Error", "Audio", "%1 s"}},
      {"Chinese", {"kbps"}},
      {"Japanese", {"kbps", "fps"}},
  };
  return sameWord.value(language).contains(value);
}

// A window's section name and the texts it shows in English.
struct TWindowTexts {
  QString Section;
  TTexts Texts;
};

}  // namespace

class LanguageFilesTest : public QObject {
  Q_OBJECT

  TAnsweringPrompts FPrompts;
  QTemporaryDir FScratch;
  QString FFolder;
  QStringList FLanguages;
  QSet<QString> FMenuItems;  // the language menu's items, named after the languages
  QList<TWindowTexts> FWindows;

  QString File(const QString& language) const { return FFolder + language + ".isl"; }

  // Builds the window of a section, translates it from languageFile (none:
  // English as built) and reads what it shows.
  TTexts WindowTexts(const QString& section, const QString& languageFile) {
    const auto read = [&](QWidget& window) {
      if (!languageFile.isEmpty()) TranslateForm(window, languageFile);
      return VisibleTexts(window, section, FMenuItems);
    };
    if (section == QLatin1String("FrmDUzizudiri")) {
      TWindowOptions options;  // no language folder: the window keeps its own texts
      options.TestPlaces = false;
      options.Home = FScratch.path();
      TWindowDriver main(options);
      main.Start();
      return read(main.Window());
    }
    QWidget owner;
    if (section == QLatin1String("FrmPress")) {
      const std::unique_ptr<QWidget> progress(
          TWindowDriver::OpenProgressWindow(&owner, FPrompts, QStringLiteral("English")));
      return progress ? read(*progress) : TTexts{};
    }
    TFrmAutoCut dialog(&owner);
    return read(dialog);
  }

 private slots:
  void initTestCase() {
    FFolder = qEnvironmentVariable("VC_TEST_BIN_DIR") + QStringLiteral("/app/Languages/");
    QVERIFY2(QFileInfo::exists(FFolder + "Lug.idx"),
             qPrintable("no Lug.idx in " + FFolder + " (the build copies languages/ there)"));
    FLanguages = LanguageNames(FFolder);
    for (const QString& name : FLanguages) FMenuItems.insert("PM_" + name);

    // The windows as they come up before any language is applied: the English texts.
    QVERIFY(FScratch.isValid());
    for (const char* section : {"FrmDUzizudiri", "FrmPress", "FrmAutoCut"})
      FWindows.append({section, WindowTexts(section, QString())});
    // The enumeration itself must see the windows' texts, or everything below passes vacuously.
    for (const TWindowTexts& window : FWindows) QVERIFY2(window.Texts.size() >= 4, qPrintable(window.Section));
    QVERIFY(FWindows[0].Texts.contains("ListViewFiles.Columns"));
    QVERIFY(FWindows[0].Texts.contains("RadioGroupSize.Items"));
    QVERIFY(FWindows[0].Texts.contains("ComboBoxPostion.Items"));
    QVERIFY(FWindows[0].Texts.contains("PM_SourceVideo.Caption"));
    QVERIFY(FWindows[0].Texts.contains("TabSheetWaterMark.Caption"));
    QVERIFY(!FWindows[0].Texts.contains("ComboBoxFormat.Items"));  // format names
  }

  // The index names the files there are, English first; each name can be a
  // menu item's name; each file is UTF-8 and its flag an 18x13 picture
  // without the transparent colour.
  void indexFilesAndFlags() {
    QStringList problems;
    QVERIFY(!FLanguages.isEmpty());
    QCOMPARE(FLanguages.first(), QStringLiteral("English"));
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const QString& language : FLanguages) {
      if (!identifier.match(language).hasMatch()) problems << language + ": not a valid name";
      QFile file(File(language));
      if (!file.open(QIODevice::ReadOnly)) {
        problems << language + ": no " + language + ".isl";
        continue;
      }
      QStringDecoder utf8(QStringDecoder::Utf8);
      const QString text = utf8.decode(file.readAll());
      if (utf8.hasError()) problems << language + ".isl: not UTF-8";
      if (text.startsWith(QChar(0xFEFF))) problems << language + ".isl: starts with a byte order mark";
      const QImage flag(FFolder + language + ".bmp");
      if (flag.size() != QSize(18, 13)) {
        problems << language + ".bmp: not an 18x13 picture";
        continue;
      }
      for (int y = 0; y < flag.height(); ++y)
        for (int x = 0; x < flag.width(); ++x)
          if (flag.pixelColor(x, y) == QColor(255, 0, 255))
            problems << QStringLiteral("%1.bmp: magenta (the transparent colour) at %2,%3")
                            .arg(language)
                            .arg(x)
                            .arg(y);
    }
    for (const QFileInfo& info : QDir(FFolder).entryInfoList({"*.isl"}, QDir::Files))
      if (!FLanguages.contains(info.completeBaseName()))
        problems << info.fileName() + ": not listed in Lug.idx";
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
  }

  // English.isl says what the windows and the message defaults say today, so
  // applying English changes nothing.
  void englishMatchesTheWindows() {
    QStringList problems;
    const TIniFile english(File("English"));
    for (const auto& [key, text] : MessageDefaults()) {
      const QString value = english.ReadString("Messages", key, QStringLiteral("\x01"));
      if (value != text) problems << "Messages/" + key + ": \"" + value + "\", window: \"" + text + "\"";
    }
    for (const TWindowTexts& window : FWindows)
      for (auto it = window.Texts.cbegin(); it != window.Texts.cend(); ++it) {
        const QString value = english.ReadString(window.Section, it.key(), QStringLiteral("\x01"));
        if (value != it.value())
          problems << window.Section + "/" + it.key() + ": \"" + value + "\", window: \"" +
                          it.value() + "\"";
      }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
  }

  // Every language has every line English has, no line English lacks, lists
  // of the same length, the placeholders of the start question, and no text
  // left in English.
  void everyLanguageIsComplete() {
    QStringList problems;
    const TIniFile english(File("English"));
    QList<std::pair<QString, QStringList>> sections{{"Messages", {}}};
    for (const auto& [key, text] : MessageDefaults()) sections[0].second << key;
    for (const TWindowTexts& window : FWindows) sections.append({window.Section, window.Texts.keys()});

    for (const QString& language : FLanguages) {
      const TIniFile file(File(language));
      for (const auto& [section, keys] : sections) {
        QSet<QString> expected;
        for (const QString& key : keys) {
          expected.insert(key.toLower());
          const QString value = file.ReadString(section, key, QString());
          const QString where = language + " " + section + "/" + key;
          if (value.isEmpty()) {
            problems << where + ": missing";
            continue;
          }
          const QString englishValue = english.ReadString(section, key, QString());
          if (key.endsWith(".Items") || key.endsWith(".Columns")) {
            const qsizetype count = value.split(ItemSeparator).size();
            const qsizetype englishCount = englishValue.split(ItemSeparator).size();
            if (count != englishCount)
              problems << where + QStringLiteral(": %1 items, English has %2").arg(count).arg(englishCount);
          }
          if (Placeholders(value) != Placeholders(englishValue))
            problems << where + ": fills in " + Placeholders(value).join(' ') + ", English " +
                            Placeholders(englishValue).join(' ');
          if (language != QLatin1String("English") && value == englishValue &&
              !MayEqualEnglish(language, value))
            problems << where + ": still English (\"" + value + "\")";
        }
        for (const QString& key : SectionKeys(File(language), section))
          if (!expected.contains(key.toLower()))
            problems << language + " " + section + "/" + key + ": no such text in the window";
      }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
  }

  // A key written twice in a section counts once (the first line): a second
  // line, as a merge of two branches' additions can leave, is dead text.
  void noKeyTwiceInASection() {
    QStringList problems;
    for (const QString& language : FLanguages) {
      QFile file(File(language));
      QVERIFY(file.open(QIODevice::ReadOnly));
      QString section;
      QSet<QString> seen;
      for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
          section = line.mid(1, line.size() - 2).trimmed().toLower();
          continue;
        }
        const QString key = section + "/" + line.left(line.indexOf(QLatin1Char('='))).trimmed().toLower();
        if (seen.contains(key)) problems << language + ": " + key + " twice";
        seen.insert(key);
      }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
  }

  // Each language file, applied to fresh windows, reaches every text it
  // names: a line the windows cannot take (wrong property, bad value, a
  // control that moved) leaves the English text on screen.
  void translationReachesEveryText() {
    QStringList problems;
    for (const QString& language : FLanguages) {
      const TIniFile file(File(language));
      for (const TWindowTexts& english : FWindows) {
        const TTexts shown = WindowTexts(english.Section, File(language));
        for (auto it = english.Texts.cbegin(); it != english.Texts.cend(); ++it) {
          const QString wanted = file.ReadString(english.Section, it.key(), QString());
          if (!wanted.isEmpty() && shown.value(it.key()) != wanted)
            problems << language + " " + english.Section + "/" + it.key() + ": the window shows \"" +
                            shown.value(it.key()) + "\", the file says \"" + wanted + "\"";
        }
      }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
  }
};

QTEST_MAIN(LanguageFilesTest)
#include "language_files_test.moc"

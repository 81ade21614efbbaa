// Writes the user's manual as a PDF document: reads the manual's HTML source and lays it out on
// A4 pages in a font with Chinese characters, embedded in the file.
//
//   mkhelp MANUAL.html OUT.pdf
//
// Pictures (<img src="images/...">) are read from beside the source. Runs without a display
// (QT_QPA_PLATFORM=offscreen). Ends with status 1 and a message when the source or one of its
// pictures cannot be read, no Chinese font is installed or the output cannot be written; an
// existing output file is then left as it was.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

#include "config/StandardStreams.h"

namespace {

constexpr double kBodyPointSize = 10.5;
constexpr int kResolution = 300;

// Families known to draw Simplified Chinese well, best first.
const char* const kPreferredFamilies[] = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Serif CJK SC",
                                          "Source Han Sans SC", "AR PL UMing CN", "WenQuanYi Zen Hei"};

const char kStyle[] =
    "h1 { font-size: 18pt; margin-bottom: 12px; }"
    "h2 { font-size: 14pt; margin-top: 18px; }"
    "h3 { font-size: 12pt; margin-top: 12px; }"
    "table { border-collapse: collapse; margin-top: 4px; margin-bottom: 8px; }"
    "th { background-color: #e8e8e8; }"
    "code { font-family: monospace; }";

// The source breaks its lines anywhere; a line break between two Chinese characters (or
// Chinese punctuation) joins the lines without the blank that HTML would put there.
QString JoinChineseLines(QString html) {
  static const QRegularExpression kBreak(QStringLiteral(
      "(?<=[\\x{2000}-\\x{206F}\\x{2E80}-\\x{FFEF}])[ \\t]*\\r?\\n[ \\t]*(?=[\\x{2000}-\\x{206F}\\x{2E80}-\\x{FFEF}])"));
  return html.replace(kBreak, QString());
}

int Fail(const QString& message) {
  std::fprintf(stderr, "mkhelp: %s\n", message.toLocal8Bit().constData());
  return 1;
}

// A family with Simplified Chinese glyphs, or the empty text when none is installed.
QString ChineseFamily() {
  const QStringList installed = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  for (const char* family : kPreferredFamilies) {
    if (installed.contains(QString::fromLatin1(family), Qt::CaseInsensitive)) return QString::fromLatin1(family);
  }
  return installed.isEmpty() ? QString() : installed.first();
}

// Reads every picture of the source into the document, under the name that the source gives
// it. The first picture that cannot be read as an image, or the empty text.
QString AddPictures(QTextDocument& document, const QString& html, const QDir& folder) {
  static const QRegularExpression kPicture(QStringLiteral("<img[^>]*\\bsrc=\"([^\"]+)\""));
  for (auto match = kPicture.globalMatch(html); match.hasNext();) {
    const QString name = match.next().captured(1);
    const QImage picture(folder.filePath(name));
    if (picture.isNull()) return folder.filePath(name);
    document.addResource(QTextDocument::ImageResource, QUrl(name), picture);
  }
  return QString();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!cfg::OpenMissingStandardStreams()) return 1;  // before the manual's files are opened
  QGuiApplication app(argc, argv);
  if (argc != 3) return Fail(QStringLiteral("usage: mkhelp MANUAL.html OUT.pdf"));
  const QString sourcePath = QFile::decodeName(argv[1]);
  const QString outputPath = QFile::decodeName(argv[2]);

  QFile source(sourcePath);
  if (!source.open(QIODevice::ReadOnly)) return Fail(QStringLiteral("cannot read ") + sourcePath);
  const QString html = JoinChineseLines(QString::fromUtf8(source.readAll()));

  const QString family = ChineseFamily();
  if (family.isEmpty()) {
    return Fail(QStringLiteral("no font with Chinese characters is installed (e.g. fonts-wqy-microhei)"));
  }

  QTextDocument document;
  QFont font(family);
  font.setPointSizeF(kBodyPointSize);
  document.setDefaultFont(font);
  document.setDefaultStyleSheet(QString::fromLatin1(kStyle));
  const QString missing = AddPictures(document, html, QFileInfo(sourcePath).absoluteDir());
  if (!missing.isEmpty()) return Fail(QStringLiteral("cannot read the picture ") + missing);
  document.setHtml(html);

  // The new file replaces the old one only once it is complete.
  QSaveFile output(outputPath);
  if (!output.open(QIODevice::WriteOnly)) return Fail(QStringLiteral("cannot write ") + outputPath);
  {
    QPdfWriter writer(&output);
    writer.setResolution(kResolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);  // the document keeps 2 cm
    writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
    writer.setCreator(QStringLiteral("Tesmar mkhelp"));
    document.print(&writer);
  }
  if (!output.commit()) return Fail(QStringLiteral("cannot write ") + outputPath);
  return 0;
}

/*
 * Parses the manifest named by the macro KORVANE_MANIFEST_PATH and checks four settings in it. A
 * single pass collects values into a map, matching each element by namespace and name together;
 * the comparisons come after the loop, once the parser is known to have finished without an error.
 */
#include <QFile>
#include <QString>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>

namespace korvane {
namespace {

// Windows refuses to start a program whose manifest is not well-formed XML, and silently
// ignores settings in a wrong namespace; the resource compiler checks neither.
TEST(ApplicationManifest, IsWellFormedAndDeclaresDpiPrivilegesAndSystems) {
    QFile file(QStringLiteral(KORVANE_MANIFEST_PATH));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << KORVANE_MANIFEST_PATH;
    QXmlStreamReader xml(&file);

    const QString windowsSettings =
        QStringLiteral("http://schemas.microsoft.com/SMI/2016/WindowsSettings");
    const QString asmV2 = QStringLiteral("urn:schemas-microsoft-com:asm.v2");
    const QString compatibility = QStringLiteral("urn:schemas-microsoft-com:compatibility.v1");
    const QString windows10 = QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}");

    std::map<std::string, QString> found;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto ns = xml.namespaceUri();
        const auto name = xml.name();
        if (ns == windowsSettings && name == u"dpiAwareness") {
            // Moves the reader on to the element's closing tag, so the loop goes on with what
            // follows it.
            found["dpiAwareness"] = xml.readElementText();
        } else if (ns == asmV2 && name == u"requestedExecutionLevel") {
            found["level"] = xml.attributes().value(QLatin1String("level")).toString();
            found["uiAccess"] = xml.attributes().value(QLatin1String("uiAccess")).toString();
        } else if (ns == compatibility && name == u"supportedOS" &&
                   xml.attributes()
                           .value(QLatin1String("Id"))
                           .compare(windows10, Qt::CaseInsensitive) == 0) {
            found["windows10"] = QStringLiteral("yes");
        }
    }
    // atEnd() also turns true at a syntax error, so a broken manifest ends the loop just as a
    // complete one does; hasError() tells them apart.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line "
                                 << xml.lineNumber();
    // A setting that was not found reads as an empty string here and so fails its comparison.
    EXPECT_EQ(found["dpiAwareness"], QStringLiteral("PerMonitorV2"));
    EXPECT_EQ(found["level"], QStringLiteral("asInvoker"));
    EXPECT_EQ(found["uiAccess"], QStringLiteral("false"));
    EXPECT_EQ(found["windows10"], QStringLiteral("yes"));
}

} // namespace
} // namespace korvane

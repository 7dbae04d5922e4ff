/*
 * Checks that property lists in XML and binary form are read into a map, and that malformed,
 * oversized or deliberately awkward input gives an empty result instead. Valid content and special
 * files go through readPropertyList() on a real path, while broken and hostile bytes go straight
 * to parsePropertyList(). Ordinary content comes from the shared fixture; BinaryWriter encodes the
 * unusual binary shapes byte by byte. Its objects are added first, children before parents, and
 * bytes() then lays them out with the offset table and trailer.
 */
#include "core/PropertyList.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lintbrook;

namespace {

// A binary property list built object by object, so that shapes no writer would produce (deep
// chains, shared references, cycles, odd keys) can be tried. References are four bytes wide.
class BinaryWriter {
public:
    // Adds an object and returns its reference.
    quint32 ascii(const QByteArray& text) { return add(marker(0x5, text.size()) + text); }
    // The marker counts UTF-16 units, not bytes: the six units of "/x/ä", NUL and "b" give marker
    // 0x66 followed by twelve bytes, high byte first.
    quint32 utf16(const QString& text) {
        QByteArray body;
        for (QChar c : text) {
            body.append(static_cast<char>(c.unicode() >> 8));
            body.append(static_cast<char>(c.unicode() & 0xFF));
        }
        return add(marker(0x6, text.size()) + body);
    }
    quint32 array(const QList<quint32>& refs) { return add(marker(0xA, refs.size()) + references(refs)); }
    // Both lists must have the same length, since only the number of keys is stored. All key
    // references come first, then all value references in the same order.
    quint32 dict(const QList<quint32>& keys, const QList<quint32>& values) {
        return add(marker(0xD, keys.size()) + references(keys) + references(values));
    }
    // Reserves a reference whose object is given later by set(): lets an object refer to one
    // that refers back to it.
    quint32 reserve() { return add({}); }
    // Copies the encoded bytes of an object already built, so `from` must be complete by now.
    // References inside it are plain numbers and mean the same in their new place.
    void set(quint32 ref, quint32 from) { m_objects[ref] = m_objects[from]; }

    // `top` is the reference of the root object. Objects are written in reference order, so entry
    // n of the offset table belongs to reference n.
    [[nodiscard]] QByteArray bytes(quint32 top) const {
        QByteArray out("bplist00");
        QList<quint32> offsets;
        for (const QByteArray& object : m_objects) {
            offsets.append(static_cast<quint32>(out.size()));
            out += object;
        }
        // Taken after the last object and before the first offset, because the trailer has to say
        // where the table starts.
        const quint64 table = static_cast<quint64>(out.size());
        for (quint32 offset : offsets)
            out += bigEndian(offset, 4);
        // The trailer is always 32 bytes: six unused, two sizes, then three numbers of eight bytes
        // each. A reader finds it by counting back from the end of the file.
        out += QByteArray(6, '\0');
        out += '\4'; // offset size
        out += '\4'; // reference size
        out += bigEndian(static_cast<quint64>(m_objects.size()), 8);
        out += bigEndian(top, 8);
        out += bigEndian(table, 8);
        return out;
    }

private:
    // Writes the lowest `width` bytes of the value, highest first: 300 in four bytes becomes 00 00
    // 01 2C.
    static QByteArray bigEndian(quint64 value, int width) {
        QByteArray out;
        for (int i = width - 1; i >= 0; --i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    }
    // The low half of the marker byte holds counts up to 14. From 15 on it is 0xF and the count
    // follows as an integer object, 0x12 announcing four bytes: 20 ASCII characters start with 5F
    // 12 00 00 00 14.
    static QByteArray marker(int type, qsizetype count) {
        if (count < 15)
            return QByteArray(1, static_cast<char>((type << 4) | static_cast<int>(count)));
        return QByteArray(1, static_cast<char>((type << 4) | 0xF)) + QByteArray(1, '\x12') +
               bigEndian(static_cast<quint64>(count), 4);
    }
    static QByteArray references(const QList<quint32>& refs) {
        QByteArray out;
        for (quint32 ref : refs)
            out += bigEndian(ref, 4);
        return out;
    }
    quint32 add(const QByteArray& object) {
        m_objects.append(object);
        return static_cast<quint32>(m_objects.size() - 1);
    }
    // An object's index here is its reference, so entries are only appended or overwritten, never
    // removed or reordered.
    QList<QByteArray> m_objects;
};

// {"a": [[[...]]]} with `depth` arrays, in either format.
QByteArray deepXml(int depth, const QByteArray& open = "<array>", const QByteArray& close = "</array>") {
    QByteArray body = "<key>a</key>";
    body.reserve(depth * (open.size() + close.size()) + 64);
    for (int i = 0; i < depth; ++i)
        body += open;
    for (int i = 0; i < depth; ++i)
        body += close;
    return testing::xmlPlist(body);
}
// The innermost array is empty and counts as the first level, so the loop adds depth - 1 more
// around it. Building from the inside out needs no recursion here.
QByteArray deepBinary(int depth) {
    BinaryWriter writer;
    quint32 inner = writer.array({});
    for (int i = 1; i < depth; ++i)
        inner = writer.array({inner});
    const quint32 key = writer.ascii("a");
    return writer.bytes(writer.dict({key}, {inner}));
}

// {"a": x} where x is `levels` arrays, each holding the next one twice: a few hundred bytes that
// unfold into 2^levels nodes.
QByteArray sharedReferenceBomb(int levels) {
    BinaryWriter writer;
    quint32 inner = writer.ascii("x");
    for (int i = 0; i < levels; ++i)
        inner = writer.array({inner, inner});
    const quint32 key = writer.ascii("a");
    return writer.bytes(writer.dict({key}, {inner}));
}

// {"a": [ <itself> ]}: an array that holds itself.
QByteArray referenceCycle() {
    BinaryWriter writer;
    // Reference 0 is reserved, and the array at reference 1 points to it. Copying that array into
    // 0 makes object 0 hold itself; object 1 stays behind as an unused copy.
    const quint32 loop = writer.reserve();
    const quint32 array = writer.array({loop});
    writer.set(loop, array);
    const quint32 key = writer.ascii("a");
    return writer.bytes(writer.dict({key}, {loop}));
}

// The text of a literal that holds NUL, all of it.
template <qsizetype N> QByteArray bytesOf(const char (&text)[N]) {
    // N includes the closing NUL that the compiler adds, hence N - 1. Without an explicit length
    // QByteArray would stop at the first NUL inside the text.
    return QByteArray(text, N - 1);
}

} // namespace

class PropertyListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsBothFormats_data() {
        QTest::addColumn<bool>("binary");
        QTest::newRow("xml") << false;
        QTest::newRow("binary") << true;
    }
    void readsBothFormats() {
        QFETCH(bool, binary);
        // One body serves both formats, so the same expectations apply to each. The label has a
        // non-ASCII letter to show that text encoding survives too.
        const QByteArray body =
            "<key>Label</key><string>com.acme.ägent</string>"
            "<key>ProgramArguments</key><array><string>/bin/a</string><string>-x</string></array>"
            "<key>RunAtLoad</key><true/><key>Count</key><integer>3</integer>";
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/a.plist");
        QVERIFY(testing::writeFile(path, binary ? testing::binaryPlist(body) : testing::xmlPlist(body)));
        const std::optional<QVariantMap> plist = readPropertyList(path);
        // Leaves the test when nothing was read, so the dereferences below always have a map.
        QVERIFY(plist);
        QCOMPARE(plist->value(QStringLiteral("Label")).toString(), QStringLiteral("com.acme.ägent"));
        QCOMPARE(plist->value(QStringLiteral("ProgramArguments")).toStringList(),
                 (QStringList{QStringLiteral("/bin/a"), QStringLiteral("-x")}));
        QCOMPARE(plist->value(QStringLiteral("RunAtLoad")).toBool(), true);
        QCOMPARE(plist->value(QStringLiteral("Count")).toInt(), 3);
    }

    void rejectsWhatIsNotADictionary_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("not a plist at all");
        QTest::newRow("truncated xml") << testing::xmlPlist("<key>A</key><string>b</string>").left(90);
        // Well-formed, but the root is an array, which cannot become a map of keys.
        QTest::newRow("array at top")
            << QByteArray("<plist version=\"1.0\"><array><string>a</string></array></plist>");
    }
    void rejectsWhatIsNotADictionary() {
        QFETCH(QByteArray, content);
        QVERIFY(!parsePropertyList(content));
    }

    // What a stranger can put in a launch agent or an application's Info.plist: nothing of it may
    // abort, overflow the stack or unfold without bound. Each ends unreadable, or read as far as
    // it makes sense.
    void hostileContent_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("readable");

        QTest::newRow("NUL inside an XML string")
            << testing::xmlPlist(bytesOf("<key>Program</key><string>/x/a\0b</string>")) << true;
        QTest::newRow("NUL inside an XML key")
            << testing::xmlPlist(bytesOf("<key>Pro\0gram</key><string>/x</string>")) << false;
        {
            BinaryWriter writer;
            const quint32 key = writer.ascii("Program");
            const quint32 value = writer.utf16(QStringLiteral("/x/\u00e4") + QChar(0) + QStringLiteral("b"));
            QTest::newRow("NUL inside a binary UTF-16 string")
                << writer.bytes(writer.dict({key}, {value})) << true;
        }
        {
            BinaryWriter writer;
            const quint32 key = writer.utf16(QStringLiteral("Pr\u00e4") + QChar(0) + QStringLiteral("gram"));
            const quint32 value = writer.ascii("/x");
            QTest::newRow("NUL inside a binary UTF-16 key")
                << writer.bytes(writer.dict({key}, {value})) << false;
        }
        {
            BinaryWriter writer;
            // Cut at the NUL, this key would pass for CFBundleIdentifier, so the whole list has to
            // be refused rather than the key shortened.
            const quint32 key = writer.ascii(bytesOf("CFBundleIdentifier\0x"));
            const quint32 value = writer.ascii("com.example.app");
            QTest::newRow("NUL inside a binary ASCII key")
                << writer.bytes(writer.dict({key}, {value})) << false;
        }
        QTest::newRow("XML arrays 50,000 deep") << deepXml(50000) << false;
        QTest::newRow("XML dicts 50,000 deep") << deepXml(50000, "<dict><key>k</key>", "</dict>") << false;
        // Together with the 50,000 level rows this pins the depth limit from both sides: it must
        // stop runaway nesting yet let 100 levels through.
        QTest::newRow("XML arrays 100 deep") << deepXml(100) << true;
        // The quoted "/>" makes each opening tag look self-closing to a scan that ignores quotes,
        // which would then count no depth at all.
        QTest::newRow("XML depth hidden in attributes")
            << deepXml(50000, "<array x=\"/>\">", "</array>") << false;
        QTest::newRow("binary arrays 50,000 deep") << deepBinary(50000) << false;
        QTest::newRow("binary arrays 100 deep") << deepBinary(100) << true;
        // Only 43 objects: 40 arrays, two strings and the dictionary. Counting objects or bytes
        // therefore does not reveal the size; the unfolded nodes have to be bounded. The small row
        // below, with 2^8 = 256 strings at the bottom, must still be read.
        QTest::newRow("binary shared references unfolding to 2^40 nodes") << sharedReferenceBomb(40) << false;
        QTest::newRow("binary shared references, small") << sharedReferenceBomb(8) << true;
        QTest::newRow("binary reference cycle") << referenceCycle() << false;
        // The last 32 bytes are the trailer: six of the zeros, sizes of 1 and 1, 255 objects, then
        // a root reference and table offset with every bit set. Adding to such an offset can wrap
        // around, so a bounds check must allow for that.
        QTest::newRow("binary trailer pointing past the end")
            << QByteArray("bplist00") + QByteArray(26, '\0') + QByteArray("\1\1", 2) + QByteArray(7, '\0') +
                   QByteArray("\xff", 1) + QByteArray(16, '\xff')
            << false;
    }
    void hostileContent() {
        QFETCH(QByteArray, content);
        QFETCH(bool, readable);
        const std::optional<QVariantMap> plist = parsePropertyList(content);
        QCOMPARE(bool(plist), readable);
        // A value with a NUL may be kept whole or cut there; only the part before the NUL is
        // fixed. Rows without a Program key skip this check.
        if (plist && plist->contains(QStringLiteral("Program")))
            QVERIFY(plist->value(QStringLiteral("Program")).toString().startsWith(QStringLiteral("/x/")));
    }

    // Only regular files are opened: a FIFO never blocks the reader, a link to a device is never
    // read, and a file larger than any property list is not read at all.
    void specialFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("folder") << "folder";
        QTest::newRow("oversized file") << "large";
    }
    // The setup calls are verified as well, so a file that could not be made is not mistaken for
    // one that was refused. If a FIFO were opened for blocking reading, the test would hang, as
    // nothing writes to it.
    void specialFiles() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/Info.plist");
        // The large file is a proper list with 9 MiB of padding in one string, so its size is the
        // only reason to refuse it.
        if (kind != QLatin1String("large"))
            QVERIFY(testing::placeSpecialFile(path, kind));
        else
            QVERIFY(
                testing::writeFile(path, testing::xmlPlist("<key>Pad</key><string>" +
                                                           QByteArray(9 * 1024 * 1024, 'x') + "</string>")));
        QVERIFY(!readPropertyList(path));
    }

    void missingFile() { QVERIFY(!readPropertyList(QStringLiteral("/nonexistent/Info.plist"))); }
};

// Runs the tests with a QCoreApplication, so no display is needed. The include after it brings in
// the meta-object code that Q_OBJECT requires for a class defined in a source file.
QTEST_GUILESS_MAIN(PropertyListTest)
#include "tst_propertylist.moc"

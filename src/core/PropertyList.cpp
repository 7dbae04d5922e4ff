#include "core/PropertyList.h"

#include "core/FileAccess.h"

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <plist/plist.h>
#include <vector>

namespace lintbrook {

namespace {

// Application and launch property lists are a few kilobytes; anything this large is not one.
constexpr qint64 kFileLimit = 8 * 1024 * 1024;
// Real property lists nest a handful of levels. The library and the conversion below recurse
// once per level, and worker threads may have small stacks (512 KiB on macOS), so anything
// deeper than this is treated as malformed before either of them sees it.
constexpr int kMaxDepth = 128;
// A binary property list may refer to one object from many places; the library copies it for
// each, so a few kilobytes of shared references could unfold into billions of nodes.
constexpr quint64 kMaxNodes = 1'000'000;

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// --- XML -----------------------------------------------------------------------------------

// Whether the XML text nests no deeper than kMaxDepth elements and holds no NUL inside a <key>
// (the library cannot hand such a key over). Counts every element, so it errs towards "too
// deep"; comments, CDATA, processing instructions and declarations do not count.
bool xmlIsShallow(const QByteArray& xml) {
    const char* const data = xml.constData();
    const qsizetype size = xml.size();
    const auto startsAt = [&](qsizetype at, const char* text) {
        const auto length = static_cast<qsizetype>(std::strlen(text));
        return at + length <= size && std::memcmp(data + at, text, static_cast<size_t>(length)) == 0;
    };
    const auto skipPast = [&](qsizetype from, const char* end) {
        const qsizetype found = xml.indexOf(end, from);
        return found < 0 ? size : found + static_cast<qsizetype>(std::strlen(end));
    };

    int depth = 0;
    qsizetype at = 0;
    while ((at = xml.indexOf('<', at)) >= 0) {
        if (startsAt(at, "<!--")) {
            at = skipPast(at + 4, "-->");
        } else if (startsAt(at, "<![CDATA[")) {
            at = skipPast(at + 9, "]]>");
        } else if (startsAt(at, "<?")) {
            at = skipPast(at + 2, "?>");
        } else if (startsAt(at, "<!")) {
            at = skipPast(at + 2, ">");
        } else if (startsAt(at, "</")) {
            --depth;
            at = skipPast(at + 2, ">");
        } else {
            // The tag ends at the first ">" outside a quoted attribute value.
            qsizetype end = at + 1;
            char quote = 0;
            for (; end < size; ++end) {
                const char c = data[end];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (end >= size)
                return true; // unterminated: the parser rejects it
            if (data[end - 1] != '/') {
                if (++depth > kMaxDepth)
                    return false;
                if (startsAt(at, "<key>") || startsAt(at, "<key ")) {
                    const qsizetype close = xml.indexOf('<', end);
                    const qsizetype stop = close < 0 ? size : close;
                    if (std::memchr(data + end, '\0', static_cast<size_t>(stop - end)))
                        return false;
                }
            }
            at = end + 1;
        }
    }
    return true;
}

// --- binary --------------------------------------------------------------------------------

// The object graph of a binary property list, read only as far as needed to measure it.
class BinaryShape {
public:
    explicit BinaryShape(const QByteArray& bytes)
        : m_data(reinterpret_cast<const unsigned char*>(bytes.constData()))
        , m_size(static_cast<quint64>(bytes.size())) {}

    // Whether the list is well formed as far as its structure goes, nests no deeper than
    // kMaxDepth, unfolds into at most kMaxNodes nodes, has no reference cycle and no dictionary
    // key holding NUL.
    bool acceptable() {
        if (!readTrailer())
            return false;
        m_state.assign(m_objectCount, State::unvisited);
        m_nodes.assign(m_objectCount, 0);
        return visit(m_top);
    }

private:
    enum class State : unsigned char { unvisited, inProgress, done };

    struct Frame {
        quint64 object;
        std::vector<quint64> children;
        size_t next = 0;
        quint64 nodes = 1;
    };

    bool bigEndian(quint64 at, unsigned width, quint64& value) const {
        if (width == 0 || width > 8 || at > m_objectsEnd || width > m_objectsEnd - at)
            return false;
        value = raw(at, width);
        return true;
    }

    // Big-endian, `width` bytes at `at`, with no bounds check: the callers checked.
    quint64 raw(quint64 at, unsigned width = 8) const {
        quint64 value = 0;
        for (unsigned i = 0; i < width; ++i)
            value = (value << 8) | m_data[at + i];
        return value;
    }

    bool readTrailer() {
        if (m_size < 8 + 32)
            return false;
        const unsigned char* trailer = m_data + m_size - 32;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_objectsEnd = m_size - 32;
        m_objectCount = raw(m_size - 24);
        m_top = raw(m_size - 16);
        m_tableOffset = raw(m_size - 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return false;
        if (m_objectCount == 0 || m_top >= m_objectCount || m_tableOffset < 8 ||
            m_tableOffset >= m_objectsEnd)
            return false;
        return m_objectCount <= (m_objectsEnd - m_tableOffset) / m_offsetSize;
    }

    bool objectOffset(quint64 object, quint64& offset) const {
        const quint64 value = raw(m_tableOffset + object * m_offsetSize, m_offsetSize);
        if (value < 8 || value >= m_objectsEnd)
            return false;
        offset = value;
        return true;
    }

    // The count of a container or string whose marker's low nibble is `info`, at `at` just
    // past the marker; moves `at` past an extended count.
    bool count(unsigned info, quint64& at, quint64& value) const {
        if (info != 0xF) {
            value = info;
            return true;
        }
        if (at >= m_objectsEnd || (m_data[at] >> 4) != 0x1)
            return false;
        const unsigned width = 1u << (m_data[at] & 0xF);
        if (!bigEndian(at + 1, width, value))
            return false;
        at += 1 + width;
        return true;
    }

    // Whether the string object `object` (a dictionary key) holds NUL.
    bool keyHoldsNul(quint64 object) const {
        quint64 at = 0;
        if (!objectOffset(object, at))
            return true;
        const unsigned type = m_data[at] >> 4;
        quint64 length = 0;
        ++at;
        if ((type != 0x5 && type != 0x6) || !count(m_data[at - 1] & 0xF, at, length))
            return false; // not a string: the parser judges it
        const quint64 unit = type == 0x6 ? 2 : 1;
        if (length > (m_objectsEnd - at) / unit)
            return true;
        for (quint64 i = 0; i < length; ++i) {
            bool zero = true;
            for (quint64 b = 0; b < unit; ++b)
                zero = zero && m_data[at + i * unit + b] == 0;
            if (zero)
                return true;
        }
        return false;
    }

    bool children(quint64 object, std::vector<quint64>& out) const {
        out.clear();
        quint64 at = 0;
        if (!objectOffset(object, at))
            return false;
        const unsigned marker = m_data[at];
        const unsigned type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD)
            return true;
        ++at;
        quint64 entries = 0;
        if (!count(marker & 0xF, at, entries))
            return false;
        const quint64 perEntry = type == 0xD ? 2 : 1;
        if (entries > (m_objectsEnd - at) / m_refSize / perEntry)
            return false;
        const quint64 refs = entries * perEntry;
        out.reserve(static_cast<size_t>(refs));
        for (quint64 i = 0; i < refs; ++i) {
            quint64 ref = 0;
            if (!bigEndian(at + i * m_refSize, m_refSize, ref) || ref >= m_objectCount)
                return false;
            if (type == 0xD && i < entries && keyHoldsNul(ref))
                return false;
            out.push_back(ref);
        }
        return true;
    }

    // Depth-first without recursion: the stack holds one frame per level and never grows past
    // kMaxDepth; each object is measured once, so shared objects cost nothing twice.
    bool visit(quint64 root) {
        std::vector<Frame> stack;
        const auto enter = [&](quint64 object) {
            if (m_state[object] == State::inProgress || stack.size() >= static_cast<size_t>(kMaxDepth))
                return false; // a cycle, or too deep
            m_state[object] = State::inProgress;
            Frame frame{object, {}};
            if (!children(object, frame.children))
                return false;
            stack.push_back(std::move(frame));
            return true;
        };
        if (!enter(root))
            return false;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next < frame.children.size()) {
                const quint64 child = frame.children[frame.next++];
                if (m_state[child] == State::done) {
                    frame.nodes += m_nodes[child];
                    if (frame.nodes > kMaxNodes)
                        return false;
                    continue;
                }
                if (!enter(child))
                    return false;
                continue;
            }
            m_state[frame.object] = State::done;
            m_nodes[frame.object] = frame.nodes;
            const quint64 nodes = frame.nodes;
            stack.pop_back();
            if (!stack.empty()) {
                stack.back().nodes += nodes;
                if (stack.back().nodes > kMaxNodes)
                    return false;
            }
        }
        return true;
    }

    const unsigned char* m_data;
    quint64 m_size;
    quint64 m_objectsEnd = 0;
    quint64 m_tableOffset = 0;
    quint64 m_objectCount = 0;
    quint64 m_top = 0;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    std::vector<State> m_state;
    std::vector<quint64> m_nodes;
};

bool isBinary(const QByteArray& bytes) {
    return bytes.startsWith("bplist00");
}

// --- conversion ----------------------------------------------------------------------------

// Strings are taken by their length: one may hold NUL, which the library's copying getters
// refuse by aborting the program.
QString stringOf(plist_t node) {
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (!text || length > static_cast<uint64_t>(std::numeric_limits<qsizetype>::max()))
        return {};
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

QVariant toVariant(plist_t node, int depth) {
    if (depth > kMaxDepth)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(static_cast<qulonglong>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING:
        return QVariant(stringOf(node));
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* raw = plist_get_data_ptr(node, &length);
        if (!raw || length > static_cast<uint64_t>(std::numeric_limits<qsizetype>::max()))
            return QVariant(QByteArray());
        return QVariant(QByteArray(raw, static_cast<qsizetype>(length)));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        for (uint32_t i = 0; i < count; ++i)
            list.append(toVariant(plist_array_get_item(node, i), depth + 1));
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            const QString name = key ? QString::fromUtf8(key) : QString();
            std::free(key);
            map.insert(name, toVariant(value, depth + 1));
        }
        std::free(iter);
        return QVariant(map);
    }
    default:
        return {};
    }
}

} // namespace

std::optional<QVariantMap> parsePropertyList(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    // The library reads a list the way its first bytes say, so the same test picks the check.
    if (isBinary(bytes) ? !BinaryShape(bytes).acceptable() : !xmlIsShallow(bytes))
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &raw);
    const PlistPtr root(raw);
    if (!raw || plist_get_node_type(raw) != PLIST_DICT)
        return std::nullopt;
    return toVariant(raw, 1).toMap();
}

std::optional<QVariantMap> readPropertyList(const QString& path) {
    const std::optional<QByteArray> bytes = readWholeRegularFile(path, kFileLimit);
    if (!bytes)
        return std::nullopt;
    return parsePropertyList(*bytes);
}

} // namespace lintbrook

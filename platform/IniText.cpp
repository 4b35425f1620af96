/*
 * Reads and edits INI-style text kept as raw bytes, without building a tree: every look-up walks
 * the lines again. Lines cuts the bytes into lines after any leading UTF-8 byte-order mark, parse
 * sorts each line into a section header, a key=value entry or other text and records byte ranges,
 * and Name compares names without regard to letter case. value and entries decode the ranges they
 * find. setValue swaps only the bytes of one value, or inserts a new entry or section, so
 * comments, spacing and line endings elsewhere stay as they were.
 */
#include "platform/IniText.h"

#include <QSet>
#include <QStringDecoder>
#include <cstring>

namespace kestro {

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// One line of the text: its content and where its line ending ends.
struct Line {
    qsizetype begin = 0;
    qsizetype contentEnd = 0;  // before "\n" or "\r\n"
    qsizetype end = 0;         // after the line ending
};

// Holds a reference to the bytes, so the array must outlive the Lines and must not change while
// lines are being walked.
class Lines {
  public:
    explicit Lines(const QByteArray& bytes)
        : bytes_(bytes), pos_(bytes.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0) {}

    // Example: "a\r\nb" gives a line with begin 0, contentEnd 1 and end 3, then a line with begin
    // 3 and contentEnd and end both 4. Empty text, or text that is only the mark, gives no lines.
    bool next(Line& line) {
        if (pos_ >= bytes_.size())
            return false;
        line.begin = pos_;
        const qsizetype newline = bytes_.indexOf('\n', pos_);
        if (newline < 0) {
            line.contentEnd = line.end = bytes_.size();
        } else {
            line.end = newline + 1;
            // The newline > pos_ test keeps an empty line from looking at the byte before its own
            // start; a '\r' that is not right before '\n' stays in the content.
            line.contentEnd = newline > pos_ && bytes_[newline - 1] == '\r' ? newline - 1 : newline;
        }
        pos_ = line.end;
        return true;
    }

  private:
    const QByteArray& bytes_;
    qsizetype pos_;
};

enum class Kind { Other, Section, Entry };

// Kind::Other covers blank lines, lines starting with ';' or '#', a '[' with no ']' and lines
// without '='.
struct Parsed {
    Kind kind = Kind::Other;
    qsizetype nameBegin = 0;  // the section or key name, without surrounding blanks
    qsizetype nameEnd = 0;
    qsizetype valueBegin = 0;  // the raw value: after '=' to the end of the content
    qsizetype valueEnd = 0;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A value may begin with U+FEFF like any other character: only the file's
// own byte-order mark, skipped before the first line, is not text.
QString decodeText(const char* data, qsizetype size) {
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(data, size));
    // Bytes that are not valid UTF-8 are read as Latin-1, one character per byte, so a look-up
    // never fails on bad bytes.
    if (utf8.hasError())
        return QString::fromLatin1(data, size);
    return text;
}

// Narrows [begin, end) to the bytes without surrounding blanks.
void trim(const QByteArray& bytes, qsizetype& begin, qsizetype& end) {
    // Only spaces and tabs are trimmed; other whitespace stays part of a name or value.
    while (begin < end && isBlank(bytes[begin]))
        ++begin;
    while (end > begin && isBlank(bytes[end - 1]))
        --end;
}

QString trimmedText(const QByteArray& bytes, qsizetype begin, qsizetype end) {
    trim(bytes, begin, end);
    return decodeText(bytes.constData() + begin, end - begin);
}

qsizetype find(const QByteArray& bytes, char c, qsizetype begin, qsizetype end) {
    // Searches only [begin, end) and returns the index in the whole array, or -1.
    const void* hit = std::memchr(bytes.constData() + begin, c, size_t(end - begin));
    return hit ? static_cast<const char*>(hit) - bytes.constData() : -1;
}

Parsed parse(const QByteArray& bytes, const Line& line) {
    Parsed parsed;
    qsizetype start = line.begin;
    while (start < line.contentEnd && isBlank(bytes[start]))
        ++start;
    if (start == line.contentEnd || bytes[start] == ';' || bytes[start] == '#')
        return parsed;
    if (bytes[start] == '[') {
        // The name ends at the first ']'; anything after it on the line is ignored.
        const qsizetype close = find(bytes, ']', start, line.contentEnd);
        if (close >= 0) {
            parsed.kind = Kind::Section;
            parsed.nameBegin = start + 1;
            parsed.nameEnd = close;
            trim(bytes, parsed.nameBegin, parsed.nameEnd);
        }
        return parsed;
    }
    // The key ends at the first '=', so keys cannot hold '=' but values can. "=x" gives an empty
    // key.
    const qsizetype equals = find(bytes, '=', start, line.contentEnd);
    if (equals >= 0) {
        parsed.kind = Kind::Entry;
        parsed.nameBegin = start;
        parsed.nameEnd = equals;
        trim(bytes, parsed.nameBegin, parsed.nameEnd);
        parsed.valueBegin = equals + 1;
        parsed.valueEnd = line.contentEnd;
    }
    return parsed;
}

QString nameOf(const QByteArray& bytes, const Parsed& parsed) {
    return decodeText(bytes.constData() + parsed.nameBegin, parsed.nameEnd - parsed.nameBegin);
}

bool isAscii(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// A section or key name to look for, compared without regard to letter
// case. The text is walked once per look-up, so ASCII names, the usual
// case, are compared on the bytes without decoding every line.
class Name {
  public:
    explicit Name(const QString& name)
        : text_(name), utf8_(name.toUtf8()), ascii_(isAscii(utf8_)) {}

    bool matches(const QByteArray& bytes, const Parsed& parsed) const {
        const QByteArrayView candidate(bytes.constData() + parsed.nameBegin,
                                       parsed.nameEnd - parsed.nameBegin);
        // Example: "Port" against "PORT" has 4 bytes on each side and qstrnicmp returns 0. If
        // either side holds a non-ASCII byte, both are compared as decoded text instead.
        if (ascii_ && isAscii(candidate)) {
            return candidate.size() == utf8_.size() &&
                   qstrnicmp(candidate.data(), utf8_.constData(), size_t(utf8_.size())) == 0;
        }
        return nameOf(bytes, parsed).compare(text_, Qt::CaseInsensitive) == 0;
    }

  private:
    QString text_;
    QByteArray utf8_;
    bool ascii_;
};

bool looksQuoted(const QString& text) {
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

int hexDigit(QChar c) {
    if (c >= '0' && c <= '9')
        return c.unicode() - '0';
    if (c >= 'a' && c <= 'f')
        return c.unicode() - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

// The inside of a quoted value with its escapes resolved; a backslash that
// starts no known escape stands for itself.
QString unescape(QStringView inner) {
    QString text;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        const QChar n = i + 1 < inner.size() ? inner[i + 1] : QChar();
        // A backslash at the very end is kept as itself.
        if (c != '\\' || n.isNull()) {
            text += c;
            continue;
        }
        switch (n.unicode()) {
            case '\\':
                text += '\\';
                break;
            case '"':
                text += '"';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case '0':
                text += QChar(0);
                break;
            case 'x': {
                const int high = i + 2 < inner.size() ? hexDigit(inner[i + 2]) : -1;
                const int low = i + 3 < inner.size() ? hexDigit(inner[i + 3]) : -1;
                // With fewer than two hex digits the backslash is kept and the loop goes on from
                // the 'x', so "\x4" stays as it is written.
                if (high < 0 || low < 0) {
                    text += c;
                    continue;
                }
                // Example: "\x41" gives high 4 and low 1, which is 65, 'A'. Adding 2 here and 1 at
                // the end of the loop moves i past all four characters.
                text += QChar(high * 16 + low);
                i += 2;
                break;
            }
            default:
                text += c;
                continue;
        }
        // Moves past the escape letter, because the loop only steps over the backslash.
        ++i;
    }
    return text;
}

QString decodeValue(const QByteArray& bytes, qsizetype begin, qsizetype end) {
    const QString text = trimmedText(bytes, begin, end);
    // Quotes are found only after trimming, so "\"\"" reads as an empty string. A value without
    // quotes is returned trimmed with backslashes left as written, and a ';' after it is part of
    // the value.
    return looksQuoted(text) ? unescape(QStringView(text).mid(1, text.size() - 2)) : text;
}

bool isControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool needsQuotes(const QString& value) {
    if (value.isEmpty())
        return false;
    // Quotes are needed when reading back would change the value: trimming would drop edge blanks,
    // a value already in quotes would lose them, and control characters could break the line.
    // toLatin1 maps characters outside Latin-1 to 0, which is not a blank.
    if (isBlank(value.front().toLatin1()) || isBlank(value.back().toLatin1()))
        return true;
    if (looksQuoted(value))
        return true;
    for (const QChar c : value) {
        if (isControl(c))
            return true;
    }
    return false;
}

QByteArray encodeValue(const QString& value) {
    // Without quotes, backslashes are written as they are, and decodeValue reads them back the
    // same way, so the value comes back unchanged.
    if (!needsQuotes(value))
        return value.toUtf8();
    QString text = "\"";
    for (const QChar c : value) {
        switch (c.unicode()) {
            case '\\':
                text += "\\\\";
                break;
            case '"':
                text += "\\\"";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\t':
                text += "\\t";
                break;
            case 0:
                text += "\\0";
                break;
            default:
                if (isControl(c)) {
                    // Other control characters become two lowercase hex digits, for example 0x1b
                    // gives "\x1b", which unescape turns back into the same character.
                    text += QString("\\x%1").arg(int(c.unicode()), 2, 16, QChar('0'));
                } else {
                    text += c;
                }
        }
    }
    return (text + '"').toUtf8();
}

// Where a key is, or where it would go.
struct Location {
    // Stays -1 when the key is not found; sectionEnd stays -1 when the section does not exist.
    qsizetype valueBegin = -1;  // the key's raw value, when it exists
    qsizetype valueEnd = -1;
    qsizetype sectionEnd = -1;  // after the last entry (or the header) of the section
};

// Keys are searched in every header with a matching name, and the first match is returned.
// sectionEnd moves only inside the first such section. Example: in "[a]\nk=1\n[b]\n[a]\nj=2\n",
// sectionEnd ends at 8, after k=1, so a missing key in [a] goes there.
Location locate(const QByteArray& bytes, const QString& sectionName, const QString& keyName) {
    const Name section(sectionName), key(keyName);
    Location where;
    Lines lines(bytes);
    Line line;
    bool inSection = false;
    bool firstSectionPassed = false;
    while (lines.next(line)) {
        const Parsed parsed = parse(bytes, line);
        if (parsed.kind == Kind::Section) {
            if (inSection)
                firstSectionPassed = true;
            inSection = section.matches(bytes, parsed);
            if (inSection && !firstSectionPassed)
                where.sectionEnd = line.end;
        } else if (parsed.kind == Kind::Entry && inSection) {
            if (key.matches(bytes, parsed)) {
                where.valueBegin = parsed.valueBegin;
                where.valueEnd = parsed.valueEnd;
                return where;
            }
            // Lines after the last entry, such as comments or blank lines, stay after a key that
            // is inserted later.
            if (!firstSectionPassed)
                where.sectionEnd = line.end;
        }
    }
    return where;
}

}  // namespace

std::optional<QString> IniText::value(const QString& section, const QString& key) const {
    const Location where = locate(bytes_, section, key);
    // A missing section or key gives nullopt; a key with nothing after '=' gives an empty string.
    if (where.valueBegin < 0)
        return std::nullopt;
    return decodeValue(bytes_, where.valueBegin, where.valueEnd);
}

std::vector<std::pair<QString, QString>> IniText::entries(const QString& sectionName) const {
    const Name section(sectionName);
    std::vector<std::pair<QString, QString>> found;
    QSet<QString> seen;  // case-folded keys
    Lines lines(bytes_);
    Line line;
    bool inSection = false;
    while (lines.next(line)) {
        const Parsed parsed = parse(bytes_, line);
        if (parsed.kind == Kind::Section)
            inSection = section.matches(bytes_, parsed);
        if (parsed.kind != Kind::Entry || !inSection)
            continue;
        const QString key = nameOf(bytes_, parsed);
        const QString folded = key.toCaseFolded();
        // The first spelling and value of a key win, in the order they first appear, even across
        // repeated sections with the same name.
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        found.emplace_back(key, decodeValue(bytes_, parsed.valueBegin, parsed.valueEnd));
    }
    return found;
}

void IniText::setValue(const QString& section, const QString& key, const QString& value) {
    const Location where = locate(bytes_, section, key);
    const QByteArray encoded = encodeValue(value);
    if (where.valueBegin >= 0) {
        // Everything after '=' up to the line ending is replaced, including any blanks, while the
        // key keeps its written spelling.
        bytes_.replace(where.valueBegin, where.valueEnd - where.valueBegin, encoded);
        return;
    }
    // New lines take the ending the text already uses.
    const qsizetype firstNewline = bytes_.indexOf('\n');
    // The firstNewline > 0 test keeps the check from reading before the start. Text without any
    // newline uses "\n".
    const QByteArray ending = firstNewline > 0 && bytes_[firstNewline - 1] == '\r' ? "\r\n" : "\n";
    const QByteArray entry = key.toUtf8() + '=' + encoded + ending;
    if (where.sectionEnd >= 0) {
        // If the section's last line is also the last line of the text and has no newline, a line
        // ending goes first so the entry starts a new line.
        const bool unterminated = where.sectionEnd == bytes_.size() && !bytes_.endsWith('\n');
        bytes_.insert(where.sectionEnd, unterminated ? ending + entry : entry);
        return;
    }
    // A text that is only the 3-byte mark counts as empty. Otherwise a blank line is put before
    // the new header: for example "x=1" becomes "x=1\n\n[s]\nk=v\n".
    const bool hasContent = bytes_.size() > (bytes_.startsWith(kByteOrderMark) ? 3 : 0);
    if (hasContent && !bytes_.endsWith('\n'))
        bytes_ += ending;
    if (hasContent && !bytes_.endsWith(ending + ending))
        bytes_ += ending;
    bytes_ += '[' + section.toUtf8() + ']' + ending + entry;
}

}  // namespace kestro

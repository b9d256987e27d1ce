// The folder store. A printer is a folder below the store folder holding:
//
//   printer.txt   UTF-8 text. First line "qpx-spooler-printer 1", then one "key=value" line per
//                 field (each key at most once, unknown keys refused):
//                   name, driver-name, driver-directory, driver-path, config-file, data-file,
//                   help-file, port, comment, location, print-processor   texts
//                   processor-caps     "none" or four numbers: level, N-up mask, page-order
//                                      flags, copies
//                   attributes, denied-access   numbers
//                   deny-data-writes   0 or 1
//                 Numbers are decimal or 0x-prefixed hexadecimal, 32-bit. "name" is required.
//   devmode.bin   optional: the default devmode, exactly dmSize + dmDriverExtra bytes.
//   data.bin      optional: the printer data values. Little-endian: the 8 bytes "QPXPDAT1",
//                 the value count (32-bit), then per value its name length in UTF-16 units
//                 (1..259), type and data size (32-bit each), the name (UTF-16LE, no NUL) and
//                 the data bytes. Nothing may follow the last value; names are unique without
//                 regard to case.
//
// Any file that breaks these rules makes the printer unusable (OpenPrinterW fails with
// ERROR_INVALID_DATA) instead of yielding a half-read printer.
#include "printer_store_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace spooler {

namespace {

constexpr char kSettingsFile[] = "printer.txt";
constexpr char kDevmodeFile[] = "devmode.bin";
constexpr char kDataFile[] = "data.bin";
constexpr char kSettingsHeader[] = "qpx-spooler-printer 1";
constexpr char kDataMagic[8] = {'Q', 'P', 'X', 'P', 'D', 'A', 'T', '1'};
// 8 + 4 bytes. A file with no values consists of just this header.
constexpr size_t kDataHeaderSize = 12;    // magic and count
// Three 32-bit numbers.
constexpr size_t kValueHeaderSize = 12;   // name length, type, size
// Everything in front of dmFields, which includes dmSize and dmDriverExtra, the two fields
// ParseDevmodeFile reads.
constexpr size_t kDevmodeHeaderSize = offsetof(DEVMODEW, dmFields);

DWORD ReadLe32(const BYTE* p) {
    // Each byte is widened to DWORD before the shift; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return DWORD{p[0]} | (DWORD{p[1]} << 8) | (DWORD{p[2]} << 16) | (DWORD{p[3]} << 24);
}

WORD ReadLe16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

void AppendLe32(std::vector<BYTE>* out, DWORD v) {
    // Lowest byte first, the order ReadLe32 expects: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Takes digits only: a sign, a space or trailing text fails. "0x1F" gives 31, and "010" gives 10
// because a leading zero does not mean octal. On failure value is left unchanged.
bool ParseNumber(const std::string& text, DWORD* value) {
    if (text.empty()) return false;
    unsigned long long v = 0;
    size_t i = 0;
    unsigned base = 10;
    // At least one digit must follow the prefix. A bare "0x" is therefore read as decimal and
    // fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    for (; i < text.size(); ++i) {
        char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        if (digit >= base) return false;
        v = v * base + digit;
        // Checked after every digit, so v is at most 32 bits wide before each step and the 64-bit
        // product cannot overflow, however long the text is.
        if (v > 0xFFFFFFFFull) return false;
    }
    *value = static_cast<DWORD>(v);
    return true;
}

// Eight digits with the prefix that ParseNumber recognises: 10 becomes "0x0000000A".
std::string Hex(DWORD v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", v);
    return buffer;
}

// missing is set only when the file does not exist. LoadPrinterFolder needs this to tell an absent
// optional file from one that cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<BYTE>* bytes, bool* missing) {
    *missing = false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *missing = errno == ENOENT;
        return false;
    }
    // The loader passes the same vector for each file, so the previous contents must go.
    bytes->clear();
    BYTE buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Written beside the old file and renamed over it, so a reader sees the old or the new file.
bool ReplaceFile(const std::string& path, const BYTE* bytes, size_t size) {
    // Being in the same folder, the temporary file is on the same file system, which rename
    // requires.
    std::string temporary = path + ".new";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = (size == 0 || std::fwrite(bytes, 1, size, f) == size);
    // fclose writes out what is still buffered and so can be the first to report a full disk. It
    // stands on the left of && so that the file is closed even after a failed write.
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    // A failed attempt leaves the old file in place and takes the temporary one away.
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

// The text fields of printer.txt, with their keys.
struct TextField {
    const char* key;
    // A pointer to member, which lets the parser and the formatter go through one table. A new
    // text field needs only a new entry there to be both read and written.
    std::u16string Printer::*field;
};

// FormatPrinterSettings writes the fields in this order; the parser takes them in any order.
constexpr TextField kTextFields[] = {
    {"name", &Printer::name},
    {"driver-name", &Printer::driverName},
    {"driver-directory", &Printer::driverDirectory},
    {"driver-path", &Printer::driverPath},
    {"config-file", &Printer::configFile},
    {"data-file", &Printer::dataFile},
    {"help-file", &Printer::helpFile},
    {"port", &Printer::portName},
    {"comment", &Printer::comment},
    {"location", &Printer::location},
    {"print-processor", &Printer::printProcessor},
};

}  // namespace

// The name is case-folded first, so spellings that differ only in case lead to the same folder.
// Bytes outside the plain set become % and two hex digits: "/" turns into "%2F", which keeps a
// name from reaching into another folder. The % is escaped too, so an escaped name cannot coincide
// with one that contains such text literally.
std::string PrinterFolderPath(const std::string& storeFolder, const std::u16string& name) {
    std::string folded = Utf8From(FoldCase(name));
    std::string leaf;
    for (size_t i = 0; i < folded.size(); ++i) {
        // Without the unsigned type, UTF-8 bytes from 0x80 up could be negative and print as more
        // than two digits.
        auto c = static_cast<unsigned char>(folded[i]);
        // A dot is plain except in first place, where it becomes "%2E", so no name yields the
        // folder "." or "..".
        bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
                     c == '-' || (c == '.' && i > 0);
        if (plain) {
            leaf += static_cast<char>(c);
        } else {
            // Room for the %, two digits and the NUL.
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            leaf += buffer;
        }
    }
    return storeFolder + "/" + leaf;
}

// Fills a local printer and hands it over only at the end, so on failure the caller's printer is
// unchanged.
bool ParsePrinterSettings(const std::string& text, Printer* printer) {
    Printer p;
    // A file without these keys means no capabilities and no attributes, whatever a new Printer
    // starts with.
    p.hasCaps = false;
    p.attributes = 0;
    std::vector<std::string> seen;
    size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // The last line may lack its newline; moving to the end of the text then stops the loop.
        pos = end == std::string::npos ? text.size() : end + 1;
        // Files with CRLF line ends are accepted.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            // The header must be the very first line; blank lines are skipped only after it.
            if (line != kSettingsHeader) return false;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        if (line.find('\0') != std::string::npos) return false;
        // Only the first equals sign separates, so a value may contain more of them.
        size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        // A repeated key is an error, not a case of the last one winning.
        for (const std::string& k : seen) {
            if (k == key) return false;
        }
        seen.push_back(key);

        bool known = false;
        for (const TextField& f : kTextFields) {
            if (key == f.key) {
                std::u16string wide = WideFromUtf8(value);
                // The limit applies to every text field, comment and location included, and counts
                // UTF-16 units, not the UTF-8 bytes in the file.
                if (wide.size() > kMaxNameChars) return false;
                p.*f.field = wide;
                known = true;
            }
        }
        if (known) continue;
        if (key == "processor-caps") {
            if (value == "none") continue;
            DWORD v[4];
            size_t start = 0;
            for (int i = 0; i < 4; ++i) {
                size_t space = value.find(' ', start);
                // The first three numbers must be followed by a space and the fourth must not. "1
                // 2 3" fails at the third number and "1 2 3 4 5" at the fourth.
                if ((i < 3) != (space != std::string::npos)) return false;
                if (!ParseNumber(value.substr(start, space == std::string::npos ? std::string::npos
                                                                                  : space - start),
                                 &v[i]))
                    return false;
                // After the fourth number space is npos and this wraps to 0, but the loop ends
                // there and start is not used again.
                start = space + 1;
            }
            p.caps = {v[0], v[1], v[2], v[3]};
            p.hasCaps = true;
        } else if (key == "attributes") {
            if (!ParseNumber(value, &p.attributes)) return false;
        } else if (key == "denied-access") {
            if (!ParseNumber(value, &p.deniedAccess)) return false;
        } else if (key == "deny-data-writes") {
            if (value != "0" && value != "1") return false;
            p.denyDataWrites = value == "1";
        } else {
            return false;
        }
    }
    // first is still true when the text was empty, so there was no header at all.
    if (first || p.name.empty()) return false;
    *printer = std::move(p);
    return true;
}

// The counterpart of ParsePrinterSettings. Every key is written, empty texts included, in a form
// the parser reads back.
std::string FormatPrinterSettings(const Printer& printer) {
    std::string out = std::string(kSettingsHeader) + "\n";
    for (const TextField& f : kTextFields) out += std::string(f.key) + "=" + Utf8From(printer.*f.field) + "\n";
    if (printer.hasCaps) {
        out += "processor-caps=" + std::to_string(printer.caps.dwLevel) + " " +
               Hex(printer.caps.dwNupOptions) + " " + Hex(printer.caps.dwPageOrderFlags) + " " +
               std::to_string(printer.caps.dwNumberOfCopies) + "\n";
    } else {
        out += "processor-caps=none\n";
    }
    out += "attributes=" + Hex(printer.attributes) + "\n";
    out += "denied-access=" + Hex(printer.deniedAccess) + "\n";
    out += std::string("deny-data-writes=") + (printer.denyDataWrites ? "1" : "0") + "\n";
    return out;
}

// For scale: a file with one value named "A" and 4 bytes of data has 12 + 12 + 2 + 4 = 30 bytes.
// As with the settings, the caller's vector is replaced only when the whole file is valid.
bool ParsePrinterData(const std::vector<BYTE>& bytes, std::vector<PrinterValue>* values) {
    if (bytes.size() < kDataHeaderSize || std::memcmp(bytes.data(), kDataMagic, 8) != 0) return false;
    DWORD count = ReadLe32(bytes.data() + 8);
    std::vector<PrinterValue> out;
    size_t pos = kDataHeaderSize;
    // No memory is reserved from count, so an oversized one merely fails the length check when the
    // bytes run out.
    for (DWORD i = 0; i < count; ++i) {
        // pos never passes the end, so the subtraction cannot wrap. The checks below compare
        // against the bytes left in the same way, since adding a size from the file to pos could
        // overflow.
        if (bytes.size() - pos < kValueHeaderSize) return false;
        DWORD chars = ReadLe32(bytes.data() + pos);
        DWORD type = ReadLe32(bytes.data() + pos + 4);
        DWORD size = ReadLe32(bytes.data() + pos + 8);
        pos += kValueHeaderSize;
        if (chars == 0 || chars > kMaxNameChars) return false;
        if (bytes.size() - pos < size_t{chars} * 2) return false;
        PrinterValue value;
        value.type = type;
        for (DWORD c = 0; c < chars; ++c) {
            char16_t unit = ReadLe16(bytes.data() + pos + 2 * c);
            // The API takes names as NUL-terminated strings, so no caller could ask for a name
            // with a NUL inside.
            if (unit == 0) return false;
            value.name.push_back(unit);
        }
        pos += size_t{chars} * 2;
        if (bytes.size() - pos < size) return false;
        value.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                          bytes.begin() + static_cast<std::ptrdiff_t>(pos + size));
        pos += size;
        for (const PrinterValue& other : out) {
            if (SameText(other.name, value.name)) return false;
        }
        out.push_back(std::move(value));
    }
    // Bytes after the last value mean that the count and the contents disagree.
    if (pos != bytes.size()) return false;
    *values = std::move(out);
    return true;
}

// Writes the layout ParsePrinterData reads. It does not check names, so name length and uniqueness
// must be ensured before a value gets here.
std::vector<BYTE> FormatPrinterData(const std::vector<PrinterValue>& values) {
    std::vector<BYTE> out(kDataMagic, kDataMagic + 8);
    AppendLe32(&out, static_cast<DWORD>(values.size()));
    for (const PrinterValue& value : values) {
        AppendLe32(&out, static_cast<DWORD>(value.name.size()));
        AppendLe32(&out, value.type);
        AppendLe32(&out, static_cast<DWORD>(value.data.size()));
        for (char16_t c : value.name) {
            out.push_back(static_cast<BYTE>(c & 0xFF));
            out.push_back(static_cast<BYTE>(c >> 8));
        }
        out.insert(out.end(), value.data.begin(), value.data.end());
    }
    return out;
}

// Checks only that the sizes agree; the settings inside are not looked at.
bool ParseDevmodeFile(const std::vector<BYTE>& bytes) {
    if (bytes.size() < kDevmodeHeaderSize) return false;
    WORD size = ReadLe16(bytes.data() + offsetof(DEVMODEW, dmSize));
    WORD extra = ReadLe16(bytes.data() + offsetof(DEVMODEW, dmDriverExtra));
    // The sum is formed in size_t and cannot wrap at 16 bits. With dmSize 220 and dmDriverExtra
    // 100 the file must have exactly 320 bytes.
    return size >= kDevmodeHeaderSize && bytes.size() == size_t{size} + extra;
}

bool LoadPrinterFolder(const std::string& folder, Printer* printer) {
    std::vector<BYTE> bytes;
    bool missing = false;
    // The settings file is required, so it makes no difference here whether it is missing or
    // unreadable.
    if (!ReadWholeFile(folder + "/" + kSettingsFile, &bytes, &missing)) return false;
    Printer p;
    if (!ParsePrinterSettings(std::string(bytes.begin(), bytes.end()), &p)) return false;

    if (ReadWholeFile(folder + "/" + kDevmodeFile, &bytes, &missing)) {
        if (!ParseDevmodeFile(bytes)) return false;
        p.devmode = bytes;
    } else if (!missing) {
        return false;
    }
    if (ReadWholeFile(folder + "/" + kDataFile, &bytes, &missing)) {
        if (!ParsePrinterData(bytes, &p.values)) return false;
    } else if (!missing) {
        return false;
    }
    // The folder is not stored in printer.txt. It is noted here so that SavePrinterFolder writes
    // back to the same place.
    p.folder = folder;
    *printer = std::move(p);
    return true;
}

// Each file is replaced on its own, with the values last. If an earlier step fails, data.bin has
// not been touched.
bool SavePrinterFolder(const Printer& printer) {
    std::error_code error;
    std::filesystem::create_directories(printer.folder, error);
    // The error code decides, because create_directories also returns false when the folder
    // already exists.
    if (error) return false;
    std::string settings = FormatPrinterSettings(printer);
    if (!ReplaceFile(printer.folder + "/" + kSettingsFile,
                     reinterpret_cast<const BYTE*>(settings.data()), settings.size()))
        return false;
    std::string devmodePath = printer.folder + "/" + kDevmodeFile;
    // An empty devmode means the file must not exist: one left from an earlier save would come
    // back at the next load. Finding it already gone is success.
    if (printer.devmode.empty()) {
        if (std::remove(devmodePath.c_str()) != 0 && errno != ENOENT) return false;
    } else if (!ReplaceFile(devmodePath, printer.devmode.data(), printer.devmode.size())) {
        return false;
    }
    // Written even when there are no values; the file is then the 12-byte header with a count of
    // 0.
    std::vector<BYTE> data = FormatPrinterData(printer.values);
    return ReplaceFile(printer.folder + "/" + kDataFile, data.data(), data.size());
}

// The folder alone makes the printer: one whose files are missing is a damaged printer that
// can still be deleted, not an unknown one.
bool PrinterFolderExists(const std::string& folder) {
    struct stat st;
    // An ordinary file at this path does not count as a printer.
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemovePrinterFolder(const std::string& folder) {
    std::error_code error;
    // A folder that does not exist is not an error for remove_all, so removing a printer twice
    // still returns true.
    std::filesystem::remove_all(folder, error);
    return !error;
}

}  // namespace spooler

// The host kit: a member header read again from a host's stream with the
// filter's own header parser, and what it stores handed out as raw fields.
#include "lzhfilter/lzhkit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "archive/member_header_parser.h"
#include "lzhfilter/host_interface.h"
#include "host/crc16.h"

namespace {

constexpr char kDirectoryMethod[] = "-lhd-";
// Extended header 0x00 holds the CRC-16 of the whole header, taken with its
// own two bytes as 0; 0x52 and 0x53 hold the Unix group and user names.
constexpr uint8_t kExtHeaderCrc = 0x00;
constexpr uint8_t kExtFileName = 0x01;
constexpr uint8_t kExtDirectoryName = 0x02;
constexpr uint8_t kExtUnixGroupName = 0x52;
constexpr uint8_t kExtUnixUserName = 0x53;
constexpr uint32_t kHeaderCrcBytes = 2;
// Levels 0 and 1: the checksum is the byte sum of the bytes byte 0 counts.
constexpr uint32_t kSumFrom = 2;
// Headers longer than this are not read twice for their CRC.
constexpr uint32_t kLongestCheckedHeader = 1u << 20;

using Bytes = std::vector<uint8_t>;

// Contents up to their first zero byte.
size_t TextLength(const uint8_t* contents, size_t length) {
    const void* zero = std::memchr(contents, 0, length);
    return zero == nullptr ? length : static_cast<size_t>(static_cast<const uint8_t*>(zero) - contents);
}

}  // namespace

struct lzhkit_reader {
    uint8_t fixed[kMinHeaderBuffer];
    MemberHeader header;
    Bytes name, folder, target, user, group, whole;
    bool hasUser = false, hasGroup = false;
    int64_t headerCrcAt = -1;  // the CRC bytes of extended header 0x00, from the header's start
    uint16_t headerCrc = 0;
    lzhkit_member member;
};

namespace {

// A host stream as the parser's source; it collects the raw name, folder,
// user and group, and where extended header 0x00 lies.
struct KitSource {
    HostStream* stream;
    lzhkit_reader& reader;
    int64_t offset = 0;  // from the header's first byte
    bool failed = false;

    uint32_t Read(void* buffer, uint32_t count) {
        uint32_t delivered = 0;
        if (stream->Read(stream, buffer, count, &delivered) != 0) failed = true;
        if (delivered > count) {
            failed = true;
            delivered = 0;
        }
        offset += delivered;
        return delivered;
    }
    void Skip(int32_t by) {
        if (stream->Seek(stream, 1, by) != 0) failed = true;
        offset += by;
    }
    void* Allocate(uint32_t bytes) { return std::malloc(bytes); }
    void* Reallocate(void* block, uint32_t bytes) { return std::realloc(block, bytes); }
    void Release(void* block) { std::free(block); }

    void NameField(const uint8_t* bytes, uint32_t count) {
        reader.name.insert(reader.name.end(), bytes, bytes + TextLength(bytes, count));
    }
    void ExtendedHeader(const uint8_t* block, uint32_t size, uint32_t contentsLength) {
        const uint8_t* contents = block + 1;
        const size_t text = TextLength(contents, contentsLength);
        switch (block[0]) {
            case kExtHeaderCrc:
                if (contentsLength >= kHeaderCrcBytes) {
                    reader.headerCrcAt = offset - size + 1;
                    reader.headerCrc = static_cast<uint16_t>(contents[0] | (contents[1] << 8));
                }
                break;
            case kExtFileName: reader.name.insert(reader.name.end(), contents, contents + text); break;
            case kExtDirectoryName: reader.folder.insert(reader.folder.begin(), contents, contents + text); break;
            case kExtUnixGroupName:
                reader.group.assign(contents, contents + text);
                reader.hasGroup = true;
                break;
            case kExtUnixUserName:
                reader.user.assign(contents, contents + text);
                reader.hasUser = true;
                break;
            default: break;
        }
    }
};
static_assert(HeaderSource<KitSource>);

lzhkit_status StatusOf(HeaderOutcome outcome) {
    switch (outcome) {
        case HeaderOutcome::kRead: return LZHKIT_OK;
        case HeaderOutcome::kNoBytes: return LZHKIT_END_OF_STREAM;
        case HeaderOutcome::kEndMarker: return LZHKIT_END_MARKER;
        case HeaderOutcome::kCutShort: return LZHKIT_CUT_SHORT;
        case HeaderOutcome::kNotAHeader: return LZHKIT_NOT_A_HEADER;
        case HeaderOutcome::kPmarcMethod: return LZHKIT_PMARC_METHOD;
        case HeaderOutcome::kUnknownLevel: return LZHKIT_UNKNOWN_LEVEL;
        case HeaderOutcome::kUnknownForm: return LZHKIT_UNKNOWN_FORM;
        case HeaderOutcome::kSizeTooLarge: return LZHKIT_SIZE_TOO_LARGE;
        case HeaderOutcome::kBadExtended: return LZHKIT_BAD_EXTENDED;
        case HeaderOutcome::kExtendedCutShort: return LZHKIT_EXTENDED_CUT_SHORT;
        case HeaderOutcome::kNoMemory: return LZHKIT_NO_MEMORY;
    }
    return LZHKIT_NOT_A_HEADER;
}

// Levels 0 and 1: the byte sum of bytes 2 .. headerSize + 1 against byte 1.
// Levels 2 and 3: the CRC-16 of the whole header, read once more, with the
// two bytes of extended header 0x00 as 0.
uint8_t CheckHeader(lzhkit_reader& r, HostStream* stream, uint32_t position) {
    const MemberHeader& h = r.header;
    if (h.level < 2) {
        uint32_t sum = 0;
        for (uint32_t i = kSumFrom; i < kSumFrom + h.headerSize; ++i) sum += r.fixed[i];
        return (sum & 0xFF) == h.headerSum ? LZHKIT_CHECK_OK : LZHKIT_CHECK_BAD;
    }
    if (r.headerCrcAt < 0 || h.headerLength > kLongestCheckedHeader) return LZHKIT_CHECK_NONE;
    r.whole.assign(h.headerLength, 0);
    uint32_t delivered = 0;
    if (stream->Seek(stream, 0, static_cast<int32_t>(position)) != 0 ||
        stream->Read(stream, r.whole.data(), h.headerLength, &delivered) != 0 || delivered != h.headerLength)
        return LZHKIT_CHECK_BAD;
    r.whole[static_cast<size_t>(r.headerCrcAt)] = 0;
    r.whole[static_cast<size_t>(r.headerCrcAt) + 1] = 0;
    return lzhhost::UpdateCrc16(0, r.whole.data(), r.whole.size()) == r.headerCrc ? LZHKIT_CHECK_OK
                                                                                   : LZHKIT_CHECK_BAD;
}

// Empty byte strings point here, never at null.
constexpr uint8_t kNoBytes[1] = {0};

const uint8_t* DataOf(const Bytes& bytes) { return bytes.empty() ? kNoBytes : bytes.data(); }

bool IsSeparator(uint8_t b) { return b == LZHKIT_FOLDER_SEPARATOR || b == '/'; }

// A link's path "link|target" from folder and name: the link's folder and
// name before the '|', its target behind it with '/' for every 0xFF. False
// when the path holds no '|'.
bool SplitLink(lzhkit_reader& r) {
    Bytes path = r.folder;
    path.insert(path.end(), r.name.begin(), r.name.end());
    const auto bar = std::find(path.begin(), path.end(), static_cast<uint8_t>(LZHKIT_LINK_SEPARATOR));
    if (bar == path.end()) return false;
    r.target.assign(bar + 1, path.end());
    std::replace(r.target.begin(), r.target.end(), static_cast<uint8_t>(LZHKIT_FOLDER_SEPARATOR),
                 static_cast<uint8_t>('/'));
    auto nameStart = bar;
    while (nameStart != path.begin() && !IsSeparator(*(nameStart - 1))) --nameStart;
    r.folder.assign(path.begin(), nameStart);
    r.name.assign(nameStart, bar);
    return true;
}

// The record handed out, from the parsed header and the collected bytes.
void FillMember(lzhkit_reader& r, uint32_t position) {
    const MemberHeader& h = r.header;
    lzhkit_member& m = r.member;
    m = lzhkit_member{};
    m.header_position = position;
    m.header_length = h.headerLength;
    m.data_position = position + h.headerLength + h.extendedSize;
    m.data_size = MemberDataSize(h);
    m.next_position = uint64_t{position} + h.headerLength + h.packedSize;

    std::memcpy(m.method, h.methodString, sizeof(h.methodString));
    m.method[sizeof(h.methodString)] = 0;
    m.level = h.level;
    m.system = h.systemId;
    m.attribute = h.attribute;
    m.packed_size = h.packedSize;
    m.original_size = h.originalSize;
    m.crc = h.headerCrc;
    m.dos_date = h.dosDate;
    m.dos_time = h.dosTime;
    m.unix_mode = h.unixMode;
    m.unix_time = h.level >= 2 ? h.stampTime : h.unixTime;
    m.uid = h.unixUid;
    m.gid = h.unixGid;

    uint32_t flags = 0;
    if (h.stored & kStoredCrc) flags |= LZHKIT_HAS_CRC;
    if (h.stored & kStoredSystem) flags |= LZHKIT_HAS_SYSTEM;
    if (h.stored & kStoredDosTime) flags |= LZHKIT_HAS_DOS_TIME;
    if (h.stored & (kStoredStampTime | kStoredUnixTime)) flags |= LZHKIT_HAS_UNIX_TIME;
    if (h.stored & kStoredUnixMode) flags |= LZHKIT_HAS_UNIX_MODE;
    if (h.stored & kStoredUnixIds) flags |= LZHKIT_HAS_UNIX_IDS;
    if (r.hasUser) flags |= LZHKIT_HAS_USER;
    if (r.hasGroup) flags |= LZHKIT_HAS_GROUP;

    // LHa for UNIX keeps a symbolic link as a -lhd- entry whose path is
    // "link|target", split into folder and name at its last separator, so
    // the '|' may stand in the folder ("a/link|/b/c": folder "a/link|/b/",
    // name "c").
    const bool directoryMethod = std::memcmp(h.methodString, kDirectoryMethod, sizeof(h.methodString)) == 0;
    if (directoryMethod && SplitLink(r)) {
        flags |= LZHKIT_IS_SYMLINK;
    } else if (directoryMethod || IsDirectoryName(h.name)) {
        flags |= LZHKIT_IS_DIRECTORY;
    }
    m.name = DataOf(r.name);
    m.name_length = r.name.size();
    m.folder = DataOf(r.folder);
    m.folder_length = r.folder.size();
    m.link_target = DataOf(r.target);
    m.link_target_length = r.target.size();
    m.user = DataOf(r.user);
    m.user_length = r.user.size();
    m.group = DataOf(r.group);
    m.group_length = r.group.size();
    m.flags = flags;
    m.listed_name = h.name;
    m.listed_system = h.osName;
}

lzhkit_status ReadMember(lzhkit_reader& r, HostStream* stream, uint32_t position) {
    r.name.clear();
    r.folder.clear();
    r.target.clear();
    r.user.clear();
    r.group.clear();
    r.hasUser = r.hasGroup = false;
    r.headerCrcAt = -1;
    r.headerCrc = 0;

    if (stream->Seek(stream, 0, static_cast<int32_t>(position)) != 0) return LZHKIT_STREAM_FAILED;
    KitSource source{stream, r};
    const HeaderOutcome outcome = ParseMemberHeader(r.header, source, r.fixed, sizeof(r.fixed));
    if (outcome != HeaderOutcome::kRead) return source.failed ? LZHKIT_STREAM_FAILED : StatusOf(outcome);
    const uint8_t check = CheckHeader(r, stream, position);
    FillMember(r, position);
    r.member.header_check = check;
    return LZHKIT_OK;
}

}  // namespace

extern "C" {

lzhkit_reader* lzhkit_reader_new(void) { return new (std::nothrow) lzhkit_reader{}; }

void lzhkit_reader_free(lzhkit_reader* reader) { delete reader; }

lzhkit_status lzhkit_read_member(lzhkit_reader* reader, HostStream* archive, uint32_t header_position,
                                 const lzhkit_member** member) {
    if (member != nullptr) *member = nullptr;
    if (reader == nullptr || archive == nullptr || member == nullptr) return LZHKIT_BAD_ARGUMENT;
    uint32_t before = 0;
    const bool told = archive->Tell != nullptr && archive->Tell(archive, &before) == 0;
    lzhkit_status status;
    try {
        status = ReadMember(*reader, archive, header_position);
    } catch (const std::bad_alloc&) {
        status = LZHKIT_NO_MEMORY;
    }
    if (told) archive->Seek(archive, 0, static_cast<int32_t>(before));
    if (status == LZHKIT_OK) *member = &reader->member;
    return status;
}

const char* lzhkit_status_text(lzhkit_status status) {
    switch (status) {
        case LZHKIT_OK: return "read";
        case LZHKIT_END_OF_STREAM: return "the end of the stream";
        case LZHKIT_END_MARKER: return "the archive's end marker";
        case LZHKIT_CUT_SHORT: return "a header cut short";
        case LZHKIT_NOT_A_HEADER: return "no member header";
        case LZHKIT_PMARC_METHOD: return "a -pm?- (PMarc) header";
        case LZHKIT_UNKNOWN_LEVEL: return "an unknown header level";
        case LZHKIT_UNKNOWN_FORM: return "an unknown header form";
        case LZHKIT_SIZE_TOO_LARGE: return "a size of 2 GiB or more";
        case LZHKIT_BAD_EXTENDED: return "a broken chain of extended headers";
        case LZHKIT_NO_MEMORY: return "out of memory";
        case LZHKIT_STREAM_FAILED: return "the stream failed";
        case LZHKIT_BAD_ARGUMENT: return "a missing argument";
        case LZHKIT_EXTENDED_CUT_SHORT: return "a header cut short in its extended headers";
    }
    return "an unknown status";
}

const char* lzhkit_system_name(uint8_t system) {
    switch (system) {
        case LZHKIT_SYSTEM_GENERIC: return "generic";
        case LZHKIT_SYSTEM_MSDOS: return "MS-DOS";
        case LZHKIT_SYSTEM_OS2: return "OS/2";
        case LZHKIT_SYSTEM_OS9: return "OS-9";
        case LZHKIT_SYSTEM_OS9_68K: return "OS-9/68K";
        case LZHKIT_SYSTEM_OS386: return "OS/386";
        case LZHKIT_SYSTEM_HUMAN68K: return "Human68K";
        case LZHKIT_SYSTEM_CPM: return "CP/M";
        case LZHKIT_SYSTEM_FLEX: return "FLEX";
        case LZHKIT_SYSTEM_RUNSER: return "Runser";
        case LZHKIT_SYSTEM_TOWNSOS: return "TownsOS";
        case LZHKIT_SYSTEM_XOSK: return "XOSK";
        case LZHKIT_SYSTEM_AMIGA: return "Amiga";
        case LZHKIT_SYSTEM_ATARI: return "Atari";
        case LZHKIT_SYSTEM_MACINTOSH: return "Macintosh";
        case LZHKIT_SYSTEM_JAVA: return "Java";
        case LZHKIT_SYSTEM_WINDOWS_95: return "Windows 95";
        case LZHKIT_SYSTEM_WINDOWS_NT: return "Windows NT";
        case LZHKIT_SYSTEM_UNIX: return "Unix";
        default: return "unknown";
    }
}

uint16_t lzhkit_crc16(uint16_t crc, const void* data, size_t size) {
    return data == nullptr ? crc : lzhhost::UpdateCrc16(crc, data, size);
}

uint32_t lzhkit_version(void) { return LZHKIT_VERSION; }

}  // extern "C"

/*
 * A minimal host for liblzhfilter, in plain C: it lists an archive with each
 * member's method and CRC-16 (read with the host kit, liblzhkit) and, when
 * asked, extracts one member to a file and checks its CRC-16.
 *
 *   minimal-host ARCHIVE                 list the members
 *   minimal-host ARCHIVE INDEX OUTFILE   also extract member INDEX to OUTFILE
 *
 * Build against an installed lzhfilter:
 *   cc -std=c99 minimal-host.c $(pkg-config --cflags --libs lzhfilter lzhkit) -o minimal-host
 */
#include <lzhfilter/host_interface.h>
#include <lzhfilter/lzhkit.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A HostStream over a stdio FILE: the five slots first, our fields after.
 * crc is the CRC-16 of every byte written. */
typedef struct {
    HostStream base;
    FILE* file;
    uint16_t crc;
} FileStream;

static int32_t FileRead(HostStream* s, void* buffer, uint32_t count, uint32_t* delivered) {
    *delivered = (uint32_t)fread(buffer, 1, count, ((FileStream*)s)->file);
    return 0;
}

static int32_t FileWrite(HostStream* s, const void* buffer, uint32_t count, uint32_t* written) {
    FileStream* f = (FileStream*)s;
    *written = (uint32_t)fwrite(buffer, 1, count, f->file);
    f->crc = lzhkit_crc16(f->crc, buffer, *written);
    return 0;
}

static int32_t FileSeek(HostStream* s, uint16_t origin, int32_t offset) {
    FILE* f = ((FileStream*)s)->file;
    if (origin == 0) return fseek(f, (long)(uint32_t)offset, SEEK_SET) == 0 ? 0 : 1;
    return fseek(f, (long)offset, SEEK_CUR) == 0 ? 0 : 1;
}

static int32_t FileTell(HostStream* s, uint32_t* position) {
    long p = ftell(((FileStream*)s)->file);
    if (p < 0) return 1;
    *position = (uint32_t)p;
    return 0;
}

static void InitStream(FileStream* s, FILE* file) {
    s->base.reserved = NULL;
    s->base.Read = FileRead;
    s->base.Write = FileWrite;
    s->base.Seek = FileSeek;
    s->base.Tell = FileTell;
    s->file = file;
    s->crc = 0;
}

/* What the listing routines collect, reached through user value 1. The kit
 * reads each member's header again through a stream of its own. */
typedef struct {
    HostStream* kitStream;
    lzhkit_reader* kit;
    uint32_t wanted;         /* the member to extract */
    uint32_t wantedPosition; /* its header position, from its reference */
    char text[600];  /* the text field being received */
    size_t textLength;
    int textField;   /* 0: the name, 1: the system */
    int dataField;   /* 0: size, 1: date and time, 2: reference */
    char name[600];
    uint32_t size;
    uint32_t dosDateTime;
    uint32_t headerPosition;
    unsigned listed;
    uint32_t error;
} Listing;

static void BeginText(void* user1, void* user2) {
    (void)user2;
    ((Listing*)user1)->textLength = 0;
}

static void EmitChar(uint32_t ch, void* user1, void* user2) {
    Listing* l = (Listing*)user1;
    (void)user2;
    /* A double-byte character arrives as one value, its first byte on top. */
    if (ch > 0xFF && l->textLength + 1 < sizeof l->text) l->text[l->textLength++] = (char)(ch >> 8);
    if (l->textLength + 1 < sizeof l->text) l->text[l->textLength++] = (char)(ch & 0xFF);
}

static void EmitSpecial(uint32_t special, void* user1, void* user2) {
    Listing* l = (Listing*)user1;
    (void)user2;
    if (special != LZH_SPECIAL_END_OF_TEXT) return;
    l->text[l->textLength] = 0;
    if (l->textField++ == 0) memcpy(l->name, l->text, l->textLength + 1);
}

static void EmitFieldData(const void* value, void* user1, void* user2) {
    Listing* l = (Listing*)user1;
    (void)user2;
    if (l->dataField == 0) memcpy(&l->size, value, 4);
    if (l->dataField == 1) memcpy(&l->dosDateTime, value, 4);
    if (l->dataField == 2) memcpy(&l->headerPosition, (const unsigned char*)value + LZH_REFERENCE_POSITION_OFFSET, 4);
    l->dataField++;
}

static int32_t EmitBreak(uint32_t kind, uint32_t zero, void* user1, void* user2) {
    Listing* l = (Listing*)user1;
    (void)zero;
    (void)user2;
    if (kind == LZH_BREAK_MEMBER) {
        unsigned date = l->dosDateTime >> 16, time = l->dosDateTime & 0xFFFF;
        /* What the record does not carry: method and CRC from the header. */
        const lzhkit_member* m = NULL;
        char crc[8] = "    -";
        const char* method = "?????";
        if (lzhkit_read_member(l->kit, l->kitStream, l->headerPosition, &m) == LZHKIT_OK) {
            method = m->method;
            if (m->flags & LZHKIT_HAS_CRC) snprintf(crc, sizeof crc, " %04x", (unsigned)m->crc);
        }
        printf("%4u %10lu  %04u-%02u-%02u %02u:%02u  %s %s  %s\n", l->listed, (unsigned long)l->size,
               1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, method, crc, l->name);
        if (l->listed == l->wanted) l->wantedPosition = l->headerPosition;
        l->listed++;
    }
    l->textField = 0;
    l->dataField = 0;
    return LZH_BREAK_GO_ON;
}

static void AbortWithError(uint32_t code, void* user1, void* user2) {
    (void)user2;
    ((Listing*)user1)->error = code;
}

static int32_t Progress(void* user, uint32_t percentage) {
    (void)user;
    (void)percentage;
    return LZH_PROGRESS_GO_ON; /* never cancel */
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        fprintf(stderr, "usage: %s ARCHIVE [INDEX OUTFILE]\n", argv[0]);
        return 2;
    }
    FILE* archiveFile = fopen(argv[1], "rb");
    if (archiveFile == NULL) {
        perror(argv[1]);
        return 1;
    }
    FileStream archive;
    InitStream(&archive, archiveFile);
    FILE* kitFile = fopen(argv[1], "rb");
    lzhkit_reader* kit = lzhkit_reader_new();
    if (kitFile == NULL || kit == NULL) return 1;
    FileStream kitStream;
    InitStream(&kitStream, kitFile);

    FilterContext* context = VwAllocProc();
    if (context == NULL) return 1;
    Listing listing;
    memset(&listing, 0, sizeof listing);
    listing.kit = kit;
    listing.kitStream = &kitStream.base;
    listing.wanted = argc == 4 ? (uint32_t)strtoul(argv[2], NULL, 10) : UINT32_MAX;
    listing.wantedPosition = UINT32_MAX;
    VwLocalUp(NULL, &(void*){NULL}, context); /* every routine starts as SODummy */
    VwSetSoRtn(SO_BEGIN_TEXT, (SoRoutine)BeginText, context);
    VwSetSoRtn(SO_EMIT_CHAR, (SoRoutine)EmitChar, context);
    VwSetSoRtn(SO_EMIT_SPECIAL, (SoRoutine)EmitSpecial, context);
    VwSetSoRtn(SO_EMIT_FIELD_DATA, (SoRoutine)EmitFieldData, context);
    VwSetSoRtn(SO_EMIT_BREAK, (SoRoutine)EmitBreak, context);
    VwSetSoRtn(SO_ABORT_WITH_ERROR, (SoRoutine)AbortWithError, context);
    VwSetUser(&listing, NULL, context);

    unsigned char openInfo[LZH_OPEN_INFO_SIZE] = {0};
    int32_t opened = VwStreamOpen(&archive.base, LZH_FILE_TYPE_PLAIN, argv[1], openInfo, context);
    if (opened != LZH_OPEN_OK) {
        fprintf(stderr, "%s: cannot open (result %d)\n", argv[1], (int)opened);
        VwFreeProc(context);
        fclose(archiveFile);
        return 1;
    }
    VwStreamSection(&archive.base, context);
    int32_t listed = VwStreamRead(&archive.base, context);
    printf("%u members%s\n", listing.listed, listed == LZH_READ_OK ? "" : " (the archive is damaged)");

    int status = listed == LZH_READ_OK ? 0 : 1;
    if (argc == 4) {
        FILE* outFile = fopen(argv[3], "wb");
        if (outFile == NULL) {
            perror(argv[3]);
            status = 1;
        } else {
            FileStream out;
            InitStream(&out, outFile);
            /* The extraction request: output stream at 0, flags at 20, index at 24. */
            unsigned char request[LZH_REQUEST_SIZE] = {0};
            HostStream* outStream = &out.base;
            uint32_t index = listing.wanted;
            memcpy(request + LZH_REQUEST_OUTPUT_OFFSET, &outStream, sizeof outStream);
            request[LZH_REQUEST_FLAGS_OFFSET] = LZH_REQUEST_BY_INDEX;
            memcpy(request + LZH_REQUEST_INDEX_OFFSET, &index, 4);
            uint16_t outcome = LZH_STATUS_OK;
            int32_t result = VwDoSpecial(&archive.base, request, Progress, NULL, &outcome, NULL, context);
            fclose(outFile);
            /* The filter checks no CRC: compare the output's with the header's. */
            const lzhkit_member* m = NULL;
            lzhkit_status read = listing.wantedPosition == UINT32_MAX
                                     ? LZHKIT_BAD_ARGUMENT
                                     : lzhkit_read_member(kit, &kitStream.base, listing.wantedPosition, &m);
            if (result != LZH_SPECIAL_RAN || outcome != LZH_STATUS_OK) {
                fprintf(stderr, "member %u: extraction failed (result %d, status %u)\n", index, (int)result,
                        (unsigned)outcome);
                status = 1;
            } else if (read != LZHKIT_OK) {
                fprintf(stderr, "member %u: header not read again: %s\n", index, lzhkit_status_text(read));
                status = 1;
            } else if ((m->flags & LZHKIT_HAS_CRC) && m->crc != out.crc) {
                fprintf(stderr, "member %u: CRC mismatch (header %04x, data %04x)\n", index, (unsigned)m->crc,
                        (unsigned)out.crc);
                status = 1;
            } else {
                printf("extracted member %u to %s, CRC %04x\n", index, argv[3], (unsigned)out.crc);
            }
        }
    }
    VwStreamClose(&archive.base, context);
    VwFreeProc(context);
    lzhkit_reader_free(kit);
    fclose(kitFile);
    fclose(archiveFile);
    return status;
}

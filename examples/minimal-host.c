/*
 * A minimal host for liblzhfilter, in plain C: it lists an archive and, when
 * asked, extracts one member to a file.
 *
 *   minimal-host ARCHIVE                 list the members
 *   minimal-host ARCHIVE INDEX OUTFILE   also extract member INDEX to OUTFILE
 *
 * Build against an installed lzhfilter:
 *   cc -std=c99 minimal-host.c $(pkg-config --cflags --libs lzhfilter) -o minimal-host
 */
#include <lzhfilter/host_interface.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A HostStream over a stdio FILE: the five slots first, our field after. */
typedef struct {
    HostStream base;
    FILE* file;
} FileStream;

static int32_t FileRead(HostStream* s, void* buffer, uint32_t count, uint32_t* delivered) {
    *delivered = (uint32_t)fread(buffer, 1, count, ((FileStream*)s)->file);
    return 0;
}

static int32_t FileWrite(HostStream* s, const void* buffer, uint32_t count, uint32_t* written) {
    *written = (uint32_t)fwrite(buffer, 1, count, ((FileStream*)s)->file);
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
}

/* What the listing routines collect, reached through user value 1. */
typedef struct {
    char text[600];  /* the text field being received */
    size_t textLength;
    int textField;   /* 0: the name, 1: the system */
    int dataField;   /* 0: size, 1: date and time, 2: reference */
    char name[600];
    uint32_t size;
    uint32_t dosDateTime;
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
    if (special != 13) return;
    l->text[l->textLength] = 0;
    if (l->textField++ == 0) memcpy(l->name, l->text, l->textLength + 1);
}

static void EmitFieldData(const void* value, void* user1, void* user2) {
    Listing* l = (Listing*)user1;
    (void)user2;
    if (l->dataField == 0) memcpy(&l->size, value, 4);
    if (l->dataField == 1) memcpy(&l->dosDateTime, value, 4);
    l->dataField++;
}

static int32_t EmitBreak(uint32_t kind, uint32_t zero, void* user1, void* user2) {
    Listing* l = (Listing*)user1;
    (void)zero;
    (void)user2;
    if (kind == 5) {
        unsigned date = l->dosDateTime >> 16, time = l->dosDateTime & 0xFFFF;
        printf("%4u %10lu  %04u-%02u-%02u %02u:%02u  %s\n", l->listed, (unsigned long)l->size,
               1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, l->name);
        l->listed++;
    }
    l->textField = 0;
    l->dataField = 0;
    return 0; /* go on listing */
}

static void AbortWithError(uint32_t code, void* user1, void* user2) {
    (void)user2;
    ((Listing*)user1)->error = code;
}

static int32_t Progress(void* user, uint32_t percentage) {
    (void)user;
    (void)percentage;
    return 0; /* never cancel */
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

    FilterContext* context = VwAllocProc();
    if (context == NULL) return 1;
    Listing listing;
    memset(&listing, 0, sizeof listing);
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
    printf("%u members%s\n", listing.listed, listed == 0 ? "" : " (the archive is damaged)");

    int status = listed == 0 ? 0 : 1;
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
            uint32_t index = (uint32_t)strtoul(argv[2], NULL, 10);
            memcpy(request + LZH_REQUEST_OUTPUT_OFFSET, &outStream, sizeof outStream);
            memcpy(request + LZH_REQUEST_INDEX_OFFSET, &index, 4);
            uint16_t outcome = 0;
            int32_t result = VwDoSpecial(&archive.base, request, Progress, NULL, &outcome, NULL, context);
            fclose(outFile);
            if (result != 0 || outcome != 0) {
                fprintf(stderr, "member %u: extraction failed (result %d, status %u)\n", index, (int)result,
                        (unsigned)outcome);
                status = 1;
            } else {
                printf("extracted member %u to %s\n", index, argv[3]);
            }
        }
    }
    VwStreamClose(&archive.base, context);
    VwFreeProc(context);
    fclose(archiveFile);
    return status;
}

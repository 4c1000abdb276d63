// The version note that lets the file version reader read this ELF executable like a PE
// file's fixed version information: major, minor, build (always 0), revision.

#define VELMARIN_STR2(x) #x
#define VELMARIN_STR(x) VELMARIN_STR2(x)

asm(".pushsection .note.velmarin.version,\"a\",@note\n"
    ".balign 4\n"
    ".long 9\n.long 8\n.long 1\n"
    ".asciz \"Velmarin\"\n.balign 4\n"
    ".short " VELMARIN_STR(VELMARIN_VERSION_MAJOR) ", " VELMARIN_STR(
        VELMARIN_VERSION_MINOR) ", 0, " VELMARIN_STR(VELMARIN_VERSION_PATCH) "\n"
                                                                             ".balign "
                                                                             "4\n.popsection\n");

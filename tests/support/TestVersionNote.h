#pragma once

// The version note our build gives its executables, here with the version 7.8.0.9 (text
// "7.08.09"), so that a test program reads as one of ours. Include it in one file of a test
// program only.
asm(".pushsection .note.velmarin.version,\"a\",@note\n"
    ".balign 4\n"
    ".long 9\n.long 8\n.long 1\n"
    ".asciz \"Velmarin\"\n.balign 4\n"
    ".short 7, 8, 0, 9\n"
    ".balign 4\n.popsection\n");

// An LZH archiver library with the command entry only, for the tests of missing entries.
extern "C" __attribute__((visibility("default"))) int Unlha(void*, const char*, char* output, unsigned long size)
{
    if (output && size > 0)
        output[0] = '\0';
    return 0;
}

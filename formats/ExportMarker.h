// The export marker of the format wrappers' entry points (the one place they
// name a compiler's spelling). The LV2 entry uses LV2's own marker.
#ifndef KRAKLE_FORMATS_EXPORTMARKER_H
#define KRAKLE_FORMATS_EXPORTMARKER_H

#if defined(_WIN32)
#define KRAKLE_FORMAT_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define KRAKLE_FORMAT_EXPORT __attribute__((visibility("default")))
#else
#define KRAKLE_FORMAT_EXPORT
#endif

#endif

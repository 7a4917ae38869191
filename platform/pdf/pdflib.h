// PDF documents made of page images: the PDF_* calls of the scan-to-action program. A document
// is written to its file when it is closed; images are bilevel TIFF pages (embedded CCITT G4)
// and JPEG files (embedded as they stand).
#pragma once

struct PdfDocument;
using PDF = PdfDocument;

// No global state to set up; kept so callers follow the library's usual order.
void PDF_boot();
void PDF_shutdown();

// A new empty document; none when memory runs out.
PDF* PDF_new();
void PDF_delete(PDF* p);

// Creates (truncating) the output file: 1, or -1 when it cannot be created.
int PDF_open_file(PDF* p, const char* filename);
// Ends an open page and writes the document: 1, or -1 when writing failed.
int PDF_close(PDF* p);

// "Creator", "Author", "Title", "Subject", "Keywords"; other keys are ignored.
void PDF_set_info(PDF* p, const char* key, const char* value);

// type "tiff" or "jpeg": an image handle (0 and up), or -1 when the file cannot be used.
int PDF_open_image_file(PDF* p, const char* type, const char* filename, const char* stringparam,
                        int intparam);
void PDF_close_image(PDF* p, int image);

// "imagewidth", "imageheight" (pixels), "resx", "resy" (dots per inch; negative: only the
// aspect ratio is known; 0: unknown) of the image given as modifier; 0 for anything else.
float PDF_get_value(PDF* p, const char* key, float modifier);

// width and height in points.
void PDF_begin_page(PDF* p, float width, float height);
void PDF_end_page(PDF* p);
void PDF_scale(PDF* p, float sx, float sy);
// One pixel of the image is scale units of the current coordinates; (x, y) is its lower left.
void PDF_place_image(PDF* p, int image, float x, float y, float scale);

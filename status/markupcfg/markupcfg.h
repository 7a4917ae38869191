// markupcfg: the XML access library of the status service. statapi opens each model's item
// configuration once and frees it with the model's module object; the status modules list an
// element's children by name and read the records below. Built on pugixml.
//
// Records use the platform's pointer width; the words the readers use keep their order.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

extern "C" {

struct MARKUP_ATTRIBUTE {
    MARKUP_ATTRIBUTE* next; // NULL for the last
    void* reserved;
    const char* name;  // NULL when absent
    const char* value; // NULL when absent
};

struct MARKUP_ELEMENT {
    void* reserved0;
    const char* text;             // the element's own text, or NULL when it has none
    MARKUP_ATTRIBUTE* attributes; // in document order, or NULL
    void* reserved3;
    void* reserved4;
    void* reserved5;
    void* handle; // the element itself: pass it to MARKUPCFG_ListChildren
};

// One node of a child list; the list and its element records belong to the list.
struct MARKUP_LIST {
    MARKUP_LIST* next;
    MARKUP_ELEMENT* element;
};

struct MARKUP_DOCUMENT {
    void* reserved; // the library's own
    void* root;     // handle of the root element
};

// Ordinal 1: parses the file; NULL when it cannot be read or is not well-formed XML.
ORVIA_EXPORT MARKUP_DOCUMENT* MARKUPCFG_Open(const char* path);
// Ordinal 2: releases the document; every text of its records goes with it.
ORVIA_EXPORT void MARKUPCFG_Free(MARKUP_DOCUMENT* document);
// Ordinal 3: the children of element named name (exact), in document order; NULL when none.
ORVIA_EXPORT MARKUP_LIST* MARKUPCFG_ListChildren(void* element, const char* name);
// Ordinal 4: releases a list from MARKUPCFG_ListChildren.
ORVIA_EXPORT void MARKUPCFG_FreeList(MARKUP_LIST* list);

} // extern "C"

static_assert(sizeof(MARKUP_ATTRIBUTE) == 32 && offsetof(MARKUP_ATTRIBUTE, name) == 16 &&
              offsetof(MARKUP_ATTRIBUTE, value) == 24);
static_assert(sizeof(MARKUP_ELEMENT) == 56 && offsetof(MARKUP_ELEMENT, text) == 8 &&
              offsetof(MARKUP_ELEMENT, attributes) == 16 && offsetof(MARKUP_ELEMENT, handle) == 48);
static_assert(sizeof(MARKUP_LIST) == 16 && offsetof(MARKUP_LIST, element) == 8);
static_assert(sizeof(MARKUP_DOCUMENT) == 16 && offsetof(MARKUP_DOCUMENT, root) == 8);

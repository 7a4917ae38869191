// The XML reader on pugixml: a document keeps pugixml's tree, and element records point into it,
// so a text stays valid until the document is freed.
#include "status/markupcfg/markupcfg.h"

#include "platform/base/export_guard.h"

#include <cstdlib>
#include <new>
#include <pugixml.hpp>

namespace {

// The record callers hold is face; its first word leads back to the whole document.
struct Document {
    MARKUP_DOCUMENT face{};
    pugi::xml_document tree;
};

// Rebuilds the node from the raw pointer that internal_object() gave out. The handle is valid only
// as long as the document it came from.
pugi::xml_node nodeOf(void* handle) {
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(handle));
}

// The element's text: its first text or CDATA child, as a configuration file writes it.
const char* textOf(pugi::xml_node node) {
    // Child elements and comments are skipped, and only the first text piece is returned, so text
    // that continues after a nested element is left out. The pointer leads into the tree and must
    // not be freed.
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            return child.value();
        }
    }
    return nullptr;
}

// Frees the records alone; names, values and text belong to the document's tree. It also accepts
// an element whose attribute list is only partly built.
void freeElement(MARKUP_ELEMENT* element) {
    if (element == nullptr) {
        return;
    }
    for (MARKUP_ATTRIBUTE* a = element->attributes; a != nullptr;) {
        MARKUP_ATTRIBUTE* next = a->next;
        std::free(a);
        a = next;
    }
    std::free(element);
}

MARKUP_ELEMENT* makeElement(pugi::xml_node node) {
    auto* element = static_cast<MARKUP_ELEMENT*>(std::calloc(1, sizeof(MARKUP_ELEMENT)));
    if (element == nullptr) {
        return nullptr;
    }
    element->text = textOf(node);
    element->handle = node.internal_object();
    // tail points at the link to fill next, which keeps document order without walking the list.
    // calloc has zeroed each next, so the list is properly ended after every step.
    MARKUP_ATTRIBUTE** tail = &element->attributes;
    for (pugi::xml_attribute attribute : node.attributes()) {
        auto* a = static_cast<MARKUP_ATTRIBUTE*>(std::calloc(1, sizeof(MARKUP_ATTRIBUTE)));
        if (a == nullptr) {
            freeElement(element);
            return nullptr;
        }
        a->name = attribute.name();
        a->value = attribute.value();
        *tail = a;
        tail = &a->next;
    }
    return element;
}

} // namespace

extern "C" MARKUP_DOCUMENT* MARKUPCFG_Open(const char* path) {
    if (path == nullptr || *path == 0) {
        return nullptr;
    }
    // Gives NULL for a fault as well, so callers have a single failure result to test.
    auto failed = [](orvia::base::ExportFault) -> MARKUP_DOCUMENT* { return nullptr; };
    return orvia::base::exportGuard(failed, [&]() -> MARKUP_DOCUMENT* {
        auto* document = new (std::nothrow) Document;
        if (document == nullptr) {
            return nullptr;
        }
        pugi::xml_parse_result parsed = document->tree.load_file(path);
        pugi::xml_node root = document->tree.document_element();
        // A failed parse can leave part of a tree behind, so the parse result is checked as well
        // as the root.
        if (!parsed || !root) {
            delete document;
            return nullptr;
        }
        document->face.reserved = document;
        document->face.root = root.internal_object();
        return &document->face;
    });
}

extern "C" void MARKUPCFG_Free(MARKUP_DOCUMENT* document) {
    if (document != nullptr) {
        // The pointer stored by MARKUPCFG_Open is used, not the address of face. Deleting the
        // Document destroys the tree, after which element handles and texts from its lists are
        // invalid.
        delete static_cast<Document*>(document->reserved);
    }
}

extern "C" MARKUP_LIST* MARKUPCFG_ListChildren(void* element, const char* name) {
    if (element == nullptr || name == nullptr) {
        return nullptr;
    }
    MARKUP_LIST* head = nullptr;
    MARKUP_LIST** tail = &head;
    for (pugi::xml_node child : nodeOf(element).children(name)) {
        auto* node = static_cast<MARKUP_LIST*>(std::calloc(1, sizeof(MARKUP_LIST)));
        MARKUP_ELEMENT* record = node != nullptr ? makeElement(child) : nullptr;
        if (record == nullptr) {
            // This node is not linked into the list yet, so MARKUPCFG_FreeList would miss it; free
            // accepts NULL if its own allocation failed.
            std::free(node);
            MARKUPCFG_FreeList(head); // no half list: the caller sees nothing configured
            return nullptr;
        }
        node->element = record;
        *tail = node;
        tail = &node->next;
    }
    return head;
}

// Reads only the list's own records, never the texts, so it works before or after the document is
// freed. An empty list is accepted.
extern "C" void MARKUPCFG_FreeList(MARKUP_LIST* list) {
    while (list != nullptr) {
        MARKUP_LIST* next = list->next;
        freeElement(list->element);
        std::free(list);
        list = next;
    }
}

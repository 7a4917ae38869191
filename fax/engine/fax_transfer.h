// CFaxTransfer: the transfer object of the fax engine. This file holds its document-file side:
// reading a document into a send block and preparing the block for the device, storing a
// received document, naming document files, and the copy with a text. The worker thread that
// runs the outbox joins this class.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fax/engine/fax_document.h"
#include "fax/engine/fax_image.h"
#include "platform/base/types.h"

class CFaxTransfer {
public:
    // The send and receive folders of the PC fax data folder.
    CFaxTransfer(std::string sendFolder, std::string receiveFolder);

    // The whole file into a new zero-filled block; FALSE when it cannot be read.
    BOOL LoadDocumentFile(LPCSTR path, std::vector<BYTE>& block, DWORD& length);
    // Digits, flags, bit order and byte sum for the device; dial is upper-cased in place. FALSE
    // only for a block too short to hold the private area.
    BOOL PrepareSendBlock(BYTE* block, char* dial, DWORD length, BOOL group);
    // Every page's strip to FillOrder 2 (least significant bit first).
    void MakeFillOrderLsbFirst(BYTE* block, DWORD length);
    // Stores a received document under a new "rx" name; the path stays in the object.
    BOOL SaveReceivedDocument(BYTE* block, DWORD length);
    // folder/prefix + the clock's low 32 bits in hex + ".tif", a name no file has; "" when 30
    // clock values all name files.
    std::string MakeUniqueDocName(const std::string& folder, const char* prefix);
    // Copies (never over an existing target) and writes the text at offset 8.
    BOOL CopyDocumentWithText(LPCSTR source, LPCSTR target, LPCSTR text);
    // The document's stored text, "" when none; when it does not open, onFileError is told.
    void ReadDocumentText(LPCSTR path, char* buffer, int bufferLength);

    const std::string& GetReceivedPath() const { return m_strReceivedPath; }
    const std::string& GetSendFolder() const { return m_strSendFolder; }
    const std::string& GetReceiveFolder() const { return m_strReceiveFolder; }

    // Messages for the user go to the window side (they may arise on the worker thread).
    std::function<void(const char* text, const char* caption)> onMessage;
    std::function<void(DWORD imageError)> onFileError;

private:
    std::string m_strSendFolder;
    std::string m_strReceiveFolder;
    std::string m_strReceivedPath;
    CFaxImage m_image;
};

// CObject: the root of MFC's object classes. Only its virtual destructor is used: classes that
// derive from it are deleted through a CObject pointer.
#pragma once

class CObject {
public:
    virtual ~CObject() = default;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#pragma once

// A widget that keeps a focus of its own inside (the note editor's web page): told when the
// window's section it sits in is left with the keyboard in it, and when the keyboard is given back
// to it on the section's return.
namespace ostrel {

class SectionFocusRestoring {
public:
    virtual ~SectionFocusRestoring() = default;
    virtual void suspendSectionFocus() = 0;
    virtual void resumeSectionFocus() = 0;
};

} // namespace ostrel

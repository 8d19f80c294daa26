// The colour schemes: the built-in "Default" and those read from scheme files.
#ifndef WDG_CCOLORSCHEMEMANAGER_H
#define WDG_CCOLORSCHEMEMANAGER_H

#include "cPtrList.h"
#include "wdg.h"

namespace wdg {

class cColorSchemeManager : public IColorSchemeManager {
public:
    cColorSchemeManager();
    virtual ~cColorSchemeManager();

    int getSchemeCount() override;
    const char* getSchemeName(int number) override;
#if defined(__MINGW32__)
    Color getColor(eSchemeColor index);
    Color* getColor(Color* result, eSchemeColor index) override  // see WDG_VALUE_OVERRIDE
    {
        *result = getColor(index);
        return result;
    }
#else
    Color getColor(eSchemeColor index) override;
#endif
    void ParseSchemeFile(const char* path) override;
    void setCurrentScheme(const char* name) override;
    void setCurrentScheme(int number) override;

    // The scheme with the name (any letter case), or a new empty one appended under it.
    ColorScheme* findOrCreateScheme(const char* name);
    int getCurrentScheme() const { return current_; }

private:
    ColorScheme* scheme(int number) const;

    cPtrList schemes_;
    int32_t current_ = 0;
};

}  // namespace wdg

#endif

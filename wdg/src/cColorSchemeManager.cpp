/*
 * Keeps a list of named colour schemes and answers colour lookups from the one that current_
 * selects. The constructor creates "Default" first, which puts it at number 0, the number both
 * setCurrentScheme methods fall back to. Parsing a scheme file adds schemes or changes existing
 * ones through findOrCreateScheme, but does not select one. The manager owns the scheme records
 * and their host-allocated names, and the destructor frees both.
 */
#include "cColorSchemeManager.h"
#include "cPaintCache.h"

#include <new>
#include <strings.h>

#include "baselib.h"
#include "filesystem.h"
#include "host.h"

namespace wdg {

namespace {

// The scheme file's keys, for the colour indices 1 to 12.
const char* const schemeKeys[SC_COUNT] = {
    nullptr, "foreground", "background", "border", "darkborder", "caption", "text",
    "darktext", "hover", "active", "separator", "selection", "tabmode",
};

// Entries stand in the same order as schemeKeys, so index 2, "background", is (70, 70, 70, 200).
// Entry 0 has no key and is fully transparent.
const Color defaultColors[SC_COUNT] = {
    Color(0, 0, 0, 0),       Color(255, 255, 255, 255), Color(70, 70, 70, 200),   Color(255, 255, 255, 255),
    Color(100, 100, 100, 255), Color(255, 100, 100, 255), Color(255, 255, 255, 255), Color(200, 200, 200, 255),
    Color(255, 255, 0, 255), Color(255, 100, 100, 255), Color(255, 100, 50, 255),  Color(255, 100, 100, 255),
    Color(255, 255, 255, 128),
};

// Limits a channel to 0 to 255: "300" becomes 255 and "-5" becomes 0.
int colorChannel(const char* token)
{
    int v = Lb_Atoi(token);
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

eSchemeColor keyIndex(const char* token)
{
    // Starts at 1 because slot 0 of schemeKeys is null and must not reach strcasecmp. That leaves
    // SC_NONE free to mean an unknown key.
    for (int i = 1; i < SC_COUNT; ++i)
        if (strcasecmp(token, schemeKeys[i]) == 0)
            return static_cast<eSchemeColor>(i);
    return SC_NONE;
}

}  // namespace

cColorSchemeManager::cColorSchemeManager()
{
    // If the record cannot be allocated the list stays empty, and getColor then takes its warning
    // path instead of reading a scheme.
    if (ColorScheme* builtIn = findOrCreateScheme("Default"))
        for (int i = 0; i < SC_COUNT; ++i)
            builtIn->set(static_cast<eSchemeColor>(i), defaultColors[i]);
}

cColorSchemeManager::~cColorSchemeManager()
{
    for (int i = 0; i < schemes_.count(); ++i) {
        ColorScheme* s = static_cast<ColorScheme*>(schemes_.get(i));
        // The name came from Mem_CopyString, so it goes back to the host, while the record came
        // from new and is deleted. The list holds bare pointers, so it is cleared after its
        // records are gone.
        char* name = const_cast<char*>(s->name);
        g_host.Mem_FreeString(&name);
        delete s;
    }
    schemes_.clear();
}

ColorScheme* cColorSchemeManager::scheme(int number) const
{
    return static_cast<ColorScheme*>(schemes_.get(number));
}

int cColorSchemeManager::getSchemeCount()
{
    return schemes_.count();
}

const char* cColorSchemeManager::getSchemeName(int number)
{
    ColorScheme* s = scheme(number);
    if (!s) {
        g_host.Con_PrintMessage("^3WARNING: No such color scheme %d\n", number);
        return "???";
    }
    return s->name;
}

Color cColorSchemeManager::getColor(eSchemeColor index)
{
    ColorScheme* s = scheme(current_);
    if (!s) {
        cPaintCache::noteUnrepeatable();  // painting may come here
        g_host.Con_PrintMessage("^3WARNING: Bad current color scheme %d\n", current_);
        return Color();
    }
    return s->get(index);
}

void cColorSchemeManager::setCurrentScheme(const char* name)
{
    markPaintDirty();
    // A null name ends the loop at once and so falls through to the warning and scheme 0, just as
    // an unknown name does.
    for (int i = 0; name && i < schemes_.count(); ++i)
        if (strcasecmp(scheme(i)->name, name) == 0) {
            current_ = i;
            return;
        }
    current_ = 0;
    g_host.Con_PrintMessage("^3WARNING: No such color scheme \"%s\"\n", name ? name : "");
}

void cColorSchemeManager::setCurrentScheme(int number)
{
    markPaintDirty();
    if (number >= 0 && number < schemes_.count()) {
        current_ = number;
        return;
    }
    current_ = 0;
    g_host.Con_PrintMessage("^3WARNING: No such color scheme %d\n", number);
}

// Letter case is ignored, so a file with a scheme called "DEFAULT" changes the built-in one rather
// than adding a second.
ColorScheme* cColorSchemeManager::findOrCreateScheme(const char* name)
{
    for (int i = 0; i < schemes_.count(); ++i)
        if (strcasecmp(scheme(i)->name, name) == 0)
            return scheme(i);
    ColorScheme* s = new (std::nothrow) ColorScheme;
    if (!s)
        return nullptr;
    char* copy = g_host.Mem_CopyString(name);
    // The record joins the list only once its name has been copied, and if either step fails both
    // allocations are undone, so no nameless scheme stays listed.
    if (!copy || !schemes_.addUnique(s)) {
        g_host.Mem_FreeString(&copy);
        delete s;
        return nullptr;
    }
    s->name = copy;
    return s;
}

// Reads blocks such as: Night { text 255 255 255 255 }. At depth 0 a word is a scheme name, at
// depth 1 it is a colour key followed by four numbers. Colours are stored as they are read, so an
// error stops the parsing but keeps what came before it.
void cColorSchemeManager::ParseSchemeFile(const char* path)
{
    markPaintDirty();
    char* text = FS_LoadFile(path, nullptr);
    if (!text) {
        g_host.Con_PrintMessage("^3cColorSchemeManager :: ParseSchemeFile: failed to load \"%s\"\n", path);
        return;
    }
    g_host.Con_PrintMessage("Loading: \"%s\"\n", path);

    char token[FS_TOKEN_SIZE];
    int depth = 0;
    ColorScheme* current = nullptr;
    const char* position = text;
    while ((position = FS_ParseFile(position, token, 0)) != nullptr) {
        if (strcmp(token, "{") == 0) {
            if (++depth > 2) {
                g_host.Con_PrintMessage("^3Error parsing scheme file: unexpected {\n");
                break;
            }
        } else if (strcmp(token, "}") == 0) {
            if (--depth < 0) {
                g_host.Con_PrintMessage("^3Error parsing scheme file: unexpected }\n");
                break;
            }
            // Forgetting the scheme at its closing brace makes a following block without a title
            // an error instead of an addition to the previous scheme.
            if (depth == 0)
                current = nullptr;
        } else if (depth == 0) {
            current = findOrCreateScheme(token);
        } else if (depth == 1) {
            if (!current) {
                g_host.Con_PrintMessage("^3Error parsing scheme file: missing scheme title\n");
                break;
            }
            eSchemeColor index = keyIndex(token);
            if (index == SC_NONE) {
                g_host.Con_PrintMessage("^3Error parsing scheme file: unknown token \"%s\" for scheme \"%s\"\n",
                                        token, current->name);
                // Leaving here keeps depth at 1, so the message about an incomplete file follows
                // this one.
                break;
            }
            // A file that ends inside the four numbers stops here; what was read stays.
            int rgba[4] = {0, 0, 0, 0};
            // read counts the numbers actually found. If the file ends after "255 0", it is 2, the
            // colour is stored as (255, 0, 0, 0) and the outer loop then stops.
            int read = 0;
            for (; read < 4; ++read) {
                const char* next = FS_ParseFile(position, token, 0);
                if (!next)
                    break;
                position = next;
                rgba[read] = colorChannel(token);
            }
            current->set(index, Color(rgba[0], rgba[1], rgba[2], rgba[3]));
            if (read < 4)
                break;
        } else {
            g_host.Con_PrintMessage("^3Error parsing scheme file: unknown parser location\n");
            break;
        }
    }
    // The error exits inside the loop are breaks, not returns, so the file text is released here
    // on those paths too.
    FS_FreeFile(text);
    if (depth != 0)
        g_host.Con_PrintMessage("^3Error parsing scheme file: file is incomplete\n");
}

}  // namespace wdg

#include "Sqlite.h"

#include <QLibrary>

namespace Sqlite {

const Api *Load()
{
    static const Api *const api = [] () -> const Api * {
        static QLibrary library(QStringLiteral("sqlite3"), 0);
        static Api loaded;
        if (!library.load())
            return nullptr;
        bool complete = true;
#define BREVANDIL_SQLITE_RESOLVE(name)                                                                               \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(library.resolve("sqlite3_" #name));                      \
    complete = complete && loaded.name;
        BREVANDIL_SQLITE_FUNCTIONS(BREVANDIL_SQLITE_RESOLVE)
#undef BREVANDIL_SQLITE_RESOLVE
        return complete ? &loaded : nullptr;
    }();
    return api;
}

} // namespace Sqlite

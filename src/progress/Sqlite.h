// SQLite, loaded when the progress store is first opened rather than with
// the program, so that start-up maps and relocates none of it.
#pragma once

#include <sqlite3.h>

namespace Sqlite {

#define BREVANDIL_SQLITE_FUNCTIONS(X)                                                                               \
    X(backup_finish) X(backup_init) X(backup_step) X(bind_double) X(bind_int64) X(bind_null) X(bind_text)           \
    X(busy_timeout) X(clear_bindings) X(close_v2) X(column_bytes) X(column_double) X(column_int64) X(column_text)   \
    X(column_type) X(errcode) X(errmsg) X(exec) X(extended_result_codes) X(finalize) X(free) X(open_v2)           \
    X(prepare_v2) X(reset) X(step) X(create_function_v2) X(value_int64) X(value_text) X(value_bytes) X(result_text) \
    X(changes)

struct Api
{
#define BREVANDIL_SQLITE_POINTER(name) decltype(&::sqlite3_##name) name = nullptr;
    BREVANDIL_SQLITE_FUNCTIONS(BREVANDIL_SQLITE_POINTER)
#undef BREVANDIL_SQLITE_POINTER
};

// The library's functions, loaded on the first call; nullptr when it cannot
// be loaded.
const Api *Load();

} // namespace Sqlite

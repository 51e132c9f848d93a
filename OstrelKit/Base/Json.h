#pragma once

// Include this instead of <nlohmann/json.hpp>. The JSON types the tree uses are compiled once,
// in JsonInstances.cpp (library ostrel_json), instead of in every file that includes the
// library: with the sanitizers on, that code was a large share of each unit's compile time.
#include <nlohmann/json.hpp>

#define OSTREL_JSON_INSTANCES(EXTERN)                                                              \
    EXTERN template class nlohmann::basic_json<>;                                                 \
    EXTERN template class nlohmann::basic_json<nlohmann::ordered_map>;                                      \
    EXTERN template class nlohmann::detail::serializer<nlohmann::json>;                           \
    EXTERN template class nlohmann::detail::serializer<nlohmann::ordered_json>;                   \
    EXTERN template class nlohmann::detail::json_sax_dom_parser<nlohmann::json>;                  \
    EXTERN template class nlohmann::detail::json_sax_dom_parser<nlohmann::ordered_json>;          \
    EXTERN template class nlohmann::detail::json_sax_dom_callback_parser<nlohmann::json>;         \
    EXTERN template class nlohmann::detail::json_sax_dom_callback_parser<nlohmann::ordered_json>; \
    EXTERN template class nlohmann::detail::lexer<nlohmann::json,                                 \
        nlohmann::detail::iterator_input_adapter<const char *>>;                                  \
    EXTERN template class nlohmann::detail::lexer<nlohmann::ordered_json,                         \
        nlohmann::detail::iterator_input_adapter<const char *>>;                                  \
    EXTERN template class nlohmann::detail::parser<nlohmann::json,                                \
        nlohmann::detail::iterator_input_adapter<const char *>>;                                  \
    EXTERN template class nlohmann::detail::parser<nlohmann::ordered_json,                        \
        nlohmann::detail::iterator_input_adapter<const char *>>;

// Optimised builds and the fuzz targets (which instrument what they compile) keep the code in each unit.
#ifndef OSTREL_JSON_NO_EXTERN
OSTREL_JSON_INSTANCES(extern)
#endif

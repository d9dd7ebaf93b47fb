// The statements the load runs, in one place so a test can check every one
// of them against the schema.
#pragma once

#include <string>
#include <vector>

namespace kl::LoadSql {

inline constexpr const char* kProject = "select * from cms_project where project_id = :project_id";
inline constexpr const char* kPages = "select * from cms_page where fk_project_id = :project_id";
inline constexpr const char* kCollections = "select * from cms_collection where fk_project_id=:project_id";
inline constexpr const char* kItems = "select * from cms_data where fk_project_id = :project_id";
inline constexpr const char* kTemplates = "select * from cms_template where fk_project_id=:project_id";
inline constexpr const char* kSnippets = "select * from cms_snippet where fk_project_id = :project_id ";
inline constexpr const char* kCollectionTemplates =
    "select * from cms_collection_template where fk_collection_id = :collection_id ";
inline constexpr const char* kReferringItems =
    "select fk_collection_id_master, fk_data_id_master from cms_data_data d "
    "join cms_collection c on c.collection_id = d.fk_collection_id_master "
    "where c.fk_project_id = :project_id "
    "group by fk_collection_id_master, fk_data_id_master";
inline constexpr const char* kReferences =
    "select fk_collection_id_detail, fk_data_id_detail, data_linkinfo from cms_data_data "
    "where fk_collection_id_master = :collection_id and fk_data_id_master = :data_id "
    "order by data_sequence ";

// The members of a collection in the order of sort field `sortBy` (0 sequence,
// 1 name, 2 time stamp), descending when asked. Only the member ids: the
// items are loaded already, and whole rows (long texts included) would make
// the sort of a big collection spill to disk.
[[nodiscard]] inline std::string CollectionMembers(int sortBy, bool descending) {
    static const char* const kOrder[] = {"data_sequence ", "data_name ", "data_datetime "};
    return std::string(
               "select fk_data_id from cms_collection_data join cms_data on data_id = fk_data_id "
               "where fk_collection_id = :collection_id order by ") +
           kOrder[sortBy] + (descending ? "desc" : "");
}

// Every statement the load may run.
[[nodiscard]] inline std::vector<std::string> All() {
    std::vector<std::string> all = {kProject,   kPages,    kCollections,         kItems,
                                    kTemplates, kSnippets, kCollectionTemplates, kReferringItems,
                                    kReferences};
    for (int sortBy = 0; sortBy < 3; ++sortBy)
        for (bool descending : {false, true}) all.push_back(CollectionMembers(sortBy, descending));
    return all;
}

}  // namespace kl::LoadSql

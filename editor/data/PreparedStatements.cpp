/*
 * Holds the SQL text of nine named-parameter statements over the collection, item, template and
 * link tables, in one array whose positions callers index.
 */
#include "editor/data/PreparedStatements.h"

namespace kl {

// Order matters. The first two list a collection's items and an item's collections, the third an
// item's detail links with their collection and item names, and the fourth inserts such a link
// with data_enabled NULL. The fifth lists a collection's templates. The sixth and seventh split a
// project's templates into those not yet and those already assigned to a collection, the sixth
// also leaving out names matching its LIKE pattern. The last two add and remove one assignment.
const std::array<std::string_view, 9> PreparedStatements = {
    "select DATA_ID, DATA_NAME, DATA_ABSTRACT from CMS_collection_data cd join CMS_DATA D ON "
    "D.DATA_ID=CD.FK_DATA_ID where fk_collection_id=:collection_id order by DATA_NAME",

    "select COLLECTION_NAME from CMS_collection_data CD join CMS_COLLECTION C ON "
    "C.COLLECTION_ID=CD.FK_COLLECTION_ID where fk_data_id=:data_id order by COLLECTION_NAME",

    "select FK_COLLECTION_ID_MASTER, FK_DATA_ID_MASTER, FK_COLLECTION_ID_DETAIL, FK_DATA_ID_DETAIL, "
    "(select collection_name from CMS_collection where collection_id = d.fk_collection_id_detail) as "
    "collection_name, (select data_name from CMS_data where data_id = d.fk_data_id_detail) as data_name from "
    "CMS_data_data d where fk_collection_id_master=:fk_collection_id and fk_data_id_master=:fk_data_id ",

    "insert into cms_data_data(fk_collection_id_master, fk_data_id_master, fk_collection_id_detail, "
    "fk_data_id_detail, data_enabled) values(:fk_collection_id_master, :fk_data_id_master, "
    ":fk_collection_id_detail, :fk_data_id_detail, NULL)",

    "select collection_id, template_id, template_name from CMS_collection_template CT join CMS_template T on "
    "T.template_id=CT.fk_template_id join CMS_collection C on C.collection_id=CT.FK_collection_id where "
    "fk_collection_id=:collection_id order by template_name",

    "SELECT TEMPLATE_ID, TEMPLATE_NAME FROM CMS_TEMPLATE where fk_project_id=:project_id and TEMPLATE_id not in "
    "(select fk_TEMPLATE_id from cms_collection_TEMPLATE where fk_COLLECTION_id=:COLLECTION_id) and "
    "TEMPLATE_NAME not like '%_LINKS_' order by TEMPLATE_NAME",

    "SELECT TEMPLATE_ID, TEMPLATE_NAME FROM CMS_TEMPLATE where fk_project_id=:project_id and TEMPLATE_id in "
    "(select fk_TEMPLATE_id from cms_collection_TEMPLATE where fk_COLLECTION_id=:COLLECTION_id) order by "
    "TEMPLATE_NAME",

    "INSERT INTO CMS_COLLECTION_TEMPLATE (FK_COLLECTION_ID, FK_TEMPLATE_ID) VALUES (:COLLECTION_ID, :TEMPLATE_ID)",

    "DELETE FROM CMS_COLLECTION_TEMPLATE where fk_collection_id=:collection_id and fk_TEMPLATE_id=:TEMPLATE_id",
};

}  // namespace kl

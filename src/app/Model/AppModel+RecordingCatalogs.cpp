#include "app/Model/LumivaneAppModel.h"
#include "core/Templates/CatalogManagementError.h"

namespace lumivane {

void LumivaneAppModel::deleteCustomTemplate(const std::string& id) {
    if (!customTemplateStore)
        throw TemplateManagementError(TemplateManagementError::Case::storeUnavailable);
    customTemplateStore->deleteTemplate(id);
    // A catalog that cannot be read back leaves the list as it was; the caller shows the error.
    customTemplates.set(customTemplateStore->load());
}

void LumivaneAppModel::deleteCustomPlaybook(const std::string& id) {
    if (!customPlaybookStore)
        throw PlaybookManagementError(PlaybookManagementError::Case::storeUnavailable);
    customPlaybookStore->deletePlaybook(id);
    customPlaybooks.set(customPlaybookStore->load());
}

} // namespace lumivane

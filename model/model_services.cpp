/*
 * Holds the single process-wide service record, created empty on first use.
 */
#include "model/model_services.h"

namespace qv {

TModelServices& ModelServices() {
    static TModelServices services;
    return services;
}

} // namespace qv

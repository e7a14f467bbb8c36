/*
 * Gives the package stub its class record, with a name record under the package message key.
 */
#include "tests/model/project_fixture.h"

#include "app/message_keys.h"

namespace qv::test {

namespace {
const TNameRecord kStubName{"package", mkPack};
}

const TQVXClassInfo TPackageStub::kClass{
    .className = "TPackageStub", .base = &TQVXObject::kClass, .nameRecord = &kStubName};

} // namespace qv::test

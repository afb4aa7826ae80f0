/*
 * Tests the registry that rebuilds server exceptions from their class name. A registered name
 * comes back as its own C++ type, keeping its message and class name, and is found under any
 * library name. An unknown name, or one unregistered, gives a plain server exception.
 */
#include "platform/remoting/ROException.h"

#include <gtest/gtest.h>

namespace {
// The class passes itself to ServerExceptionClass, and kClassName is the name the registry
// matches.
class EMyError : public ro::ServerExceptionClass<EMyError> {
 public:
  static constexpr const char* kClassName = "EMyError";
  using ServerExceptionClass::ServerExceptionClass;
};
}  // namespace

TEST(ServerExceptions, RebuiltByRegisteredClassNameElsePlain) {
  ro::RegisterException<EMyError>(QStringLiteral("TestLib"));
  auto e = ro::CreateServerException(QStringLiteral("TestLib"), QStringLiteral("EMyError"),
                                     QStringLiteral("訊息"));
  EXPECT_THROW(e->Raise(), EMyError);
  try {
    e->Raise();
  } catch (const ro::EROServerException& x) {
    EXPECT_EQ(x.Message(), QStringLiteral("訊息"));
    EXPECT_EQ(x.ClassName(), QStringLiteral("EMyError"));
  }
  // Found from another namespace too.
  EXPECT_THROW(ro::CreateServerException(QStringLiteral("Other"), QStringLiteral("EMyError"), {})->Raise(),
               EMyError);
  auto plain = ro::CreateServerException(QStringLiteral("TestLib"), QStringLiteral("EUnknown"),
                                         QStringLiteral("x"));
  EXPECT_EQ(plain->ServerClassName(), QStringLiteral("EUnknown"));
  EXPECT_EQ(dynamic_cast<EMyError*>(plain.get()), nullptr);
  // Unregistering keeps this test's class out of later tests and lets the next check confirm that
  // removal works.
  ro::UnregisterExceptionClass(QStringLiteral("TestLib"), QStringLiteral("EMyError"));
  EXPECT_EQ(dynamic_cast<EMyError*>(ro::CreateServerException(QStringLiteral("TestLib"),
                                                              QStringLiteral("EMyError"), {}).get()),
            nullptr);
}

//===- ContainerTest.cpp - Model and service containers -------------------===//

#include "Smp2TestSupport.h"

#include "Smp2Runtime/Services/Logger.h"

namespace {

using smp2test::TestModel;
using vorn::smp2::Container;

// Fills a container typed for models and checks what it accepts, refuses and finds. Refusals come
// as exceptions whose name and text are both compared, and a refused component must leave the
// contents unchanged.
TEST(Smp2ContainerTest, AddsFindsAndRefuses) {
  Container<Smp::IModel> models("Models", "");
  // "a" and "A" count as different names, while the third model repeats the first one's name and
  // is refused.
  TestModel a("a"), upper("A"), again("a");
  vorn::smp2::Logger service(nullptr, "log", "");
  EXPECT_EQ(nullptr, models.GetComponent(const_cast<char *>("")));
  models.AddComponent(&a);
  models.AddComponent(&upper);
  struct Case {
    Smp::IComponent *component;
    const char *name;
    const char *description;
  } refused[] = {
      {&again, "DuplicateName", "Name 'a' is already used by another object"},
      {&service, "InvalidObjectType", "Object 'log' is not of valid type."},
      {nullptr, "InvalidObjectType", "Object 'NULL' is not of valid type."},
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(c.description);
    try {
      models.AddComponent(c.component);
      // Reached only if nothing was thrown; without it a wrongly accepted component would pass
      // unnoticed.
      ADD_FAILURE() << "added";
    } catch (const Smp::Exception &e) {
      EXPECT_STREQ(c.name, e.GetName());
      EXPECT_STREQ(c.description, e.what());
    }
  }
  EXPECT_EQ(2, models.Count());
  EXPECT_EQ(0, models.Lower());
  // In SMP, -1 as the upper bound means that there is no limit.
  EXPECT_EQ(-1, models.Upper());
  EXPECT_EQ(&upper, models.GetComponent(const_cast<char *>("A")));
  EXPECT_EQ((std::vector<Smp::IModel *>{&a, &upper}),
            *models.getTypedComponents());
  // The name test comes first: a service named like a model is a duplicate.
  vorn::smp2::Logger named(nullptr, "a", "");
  EXPECT_THROW(models.AddComponent(&named), Smp::DuplicateName);
}

} // namespace

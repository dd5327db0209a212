/*************************************************************************/
/*  test_pair.cpp                                                        */
/*************************************************************************/
#include "core/pair.h"

#include <gtest/gtest.h>

#include <string>

TEST(Pair, ConstructAndAssign) {
	Pair<int, std::string> empty;
	EXPECT_EQ(empty.first, 0);
	EXPECT_EQ(empty.second, "");

	Pair<int, std::string> p(3, "three");
	Pair<int, std::string> q;
	q = p;
	p.second = "changed";
	EXPECT_EQ(q.first, 3);
	EXPECT_EQ(q.second, "three");
	Pair<int, std::string> r(q);
	EXPECT_EQ(r.first, 3);
	EXPECT_EQ(r.second, "three");
}

/* The expectation of the contract programs: one line per failed one, counted. */
#ifndef LINK_CONTRACT_EXPECT_H
#define LINK_CONTRACT_EXPECT_H
#include <stdio.h>

/* Static, so each program including this header has its own count; main turns it into the exit
   code. */
static int failures = 0;

/* Each argument is evaluated once and widened to long long, so ints, enum codes and truth values
   compare alike; a mismatch prints the expression and both values and is counted. */
#define EXPECT_EQ(actual, expected)                                                                    \
    do {                                                                                               \
        const long long a_ = (long long)(actual), e_ = (long long)(expected);                          \
        if (a_ != e_) {                                                                                \
            printf("%s:%d: %s is %lld, expected %lld\n", __FILE__, __LINE__, #actual, a_, e_);         \
            ++failures;                                                                                \
        }                                                                                              \
    } while (0)

#endif

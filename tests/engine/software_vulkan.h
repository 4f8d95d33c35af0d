#pragma once
// Whether a real Vulkan device can be created here: on machines without a
// GPU, through Mesa's software driver.
bool CanCreateVulkanDevice();

// Keeps Mesa's software Vulkan driver loaded for the rest of the process; the
// fixtures of tests that may create a Vulkan instance call it first.
void KeepSoftwareVulkanDriver();
